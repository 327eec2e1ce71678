/*
 * Pairs a line edit with a "..." button: the widget's textChanged forwards the edit's, and focus
 * goes to the edit. The button runs browse, which opens the folder or file box through Chooser
 * starting from the current text and writes the pick back, which emits textChanged. An empty
 * answer leaves the text unchanged. In executable-only mode a pick that cannot run is reported
 * through notAProgram and not taken.
 */
#include "ui/controls/pathedit.h"

#include "ui/chooser.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

TPathEdit::TPathEdit(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_button(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit);
    layout->addWidget(m_button);
    m_button->setText(QStringLiteral("..."));
    m_button->setAutoRaise(true);
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, &TPathEdit::textChanged);
    connect(m_button, &QToolButton::clicked, this, &TPathEdit::browse);
}

QString TPathEdit::text() const
{
    return m_edit->text();
}

void TPathEdit::setText(const QString &text)
{
    m_edit->setText(text);
}

void TPathEdit::browse()
{
    if (m_mode == Folder) {
        const QString folder = Chooser::current().folder(this, QString(), text());
        if (!folder.isEmpty())
            setText(folder);
        return;
    }
    FileRequest request;
    // The current text seeds the box: "/sounds/tone.wav" opens in "/sounds" with "tone.wav"
    // preselected.
    const QFileInfo current(text());
    request.Folder = current.absolutePath();
    request.FileName = current.fileName();
    request.Filters = m_filters;
    request.DefaultSuffix = m_suffix;
    const QString file = Chooser::current().openFile(this, request);
    if (file.isEmpty())
        return;
    // Only picks from the box are checked; text typed into the edit is not.
    if (m_executableOnly && !QFileInfo(file).isExecutable()) {
        emit notAProgram(file);
        return;
    }
    setText(file);
}
