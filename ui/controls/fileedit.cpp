/*
 * A line edit paired with a browse button. Changes typed into the edit are forwarded as
 * textChanged. setText raises m_setting so that the forwarding stays quiet. browse asks Chooser
 * for a folder, or for a file to open or save, starting from the current text. A chosen name is
 * put into the edit, which reports textChanged, and then fileChosen.
 */
#include "ui/controls/fileedit.h"

#include "ui/chooser.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

FileEdit::FileEdit(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_button(new QToolButton(this))
{
    m_edit->setObjectName(QStringLiteral("Edit"));
    m_button->setObjectName(QStringLiteral("Button"));
    m_button->setText(QStringLiteral("..."));
    m_button->setAutoRaise(true);
    m_button->setFocusPolicy(Qt::TabFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    // Focus given to the widget lands in the line edit.
    setFocusProxy(m_edit);
    // m_setting is true only inside setText, so only typed or browsed changes are reported.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_setting)
            emit textChanged(text);
    });
    connect(m_button, &QToolButton::clicked, this, &FileEdit::browse);
}

QString FileEdit::text() const
{
    return m_edit->text();
}

void FileEdit::setText(const QString &text)
{
    m_setting = true;
    m_edit->setText(text);
    m_setting = false;
}

bool FileEdit::browse()
{
    QString name;
    if (m_mode == Folder) {
        name = Chooser::current().folder(window(), m_caption, m_edit->text());
    } else {
        FileRequest request;
        request.Caption = m_caption;
        request.Filters = m_filters;
        const QFileInfo current(m_edit->text());
        // With an empty edit, the box gets no start folder or file name from it.
        if (!m_edit->text().isEmpty()) {
            request.Folder = current.absolutePath();
            request.FileName = current.fileName();
        }
        name = m_mode == OpenFile ? Chooser::current().openFile(window(), request)
                                  : Chooser::current().saveFile(window(), request);
    }
    if (name.isEmpty())
        return false;
    // Set directly on the line edit, not through setText, so textChanged is reported when the text
    // differs, before fileChosen.
    m_edit->setText(name);
    emit fileChosen(name);
    return true;
}
