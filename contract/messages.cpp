/*
 * A resizable log window that frees itself on close, copies every line to the clipboard on Ctrl+C,
 * and centres itself over its owner each time it is shown.
 */
#include "contract/messages.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

TfoMessages::TfoMessages(QWidget *owner)
    : TPluginForm(owner, Qt::Window)
{
    setObjectName(QStringLiteral("foMessages"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Messages"));
    setMinimumSize(200, 200);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // The form filters the list's own key events, which is how eventFilter sees Ctrl+C pressed in
    // the list.
    ListBox1->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListBox1);
}

QString TfoMessages::allLines() const
{
    QStringList lines;
    lines.reserve(ListBox1->count());
    for (int i = 0; i < ListBox1->count(); ++i)
        lines.append(ListBox1->item(i)->text());
    return lines.join(QLatin1String("\r\n"));
}

bool TfoMessages::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListBox1 && event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_C && (key->modifiers() & Qt::ControlModifier))
            QGuiApplication::clipboard()->setText(allLines());
    }
    return TPluginForm::eventFilter(watched, event);
}

void TfoMessages::showEvent(QShowEvent *event)
{
    if (QWidget *owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        // Centring uses the frame of the owner's top-level window, so it works even when the owner
        // is a child widget.
        move(area.center() - rect().center());
    }
    TPluginForm::showEvent(event);
}
