/*
 * Replays scripted answers to file, folder and text prompts and records every prompt it is asked.
 * Each prompt adds a Box first, then takes the next Answer in order. A ChooserScope installs a
 * fresh ScriptedChooser and puts the previous chooser back when the scope ends.
 */
#include "common/scriptedchooser.h"

ScriptedChooser::Answer ScriptedChooser::next()
{
    // When the answers run out, a default-constructed Answer is used.
    return Answers.isEmpty() ? Answer() : Answers.takeFirst();
}

QString ScriptedChooser::fileBox(const QString &kind, FileRequest &request)
{
    // The Box keeps a copy of the request taken before any filter index is changed.
    Boxes.append(Box{kind, request.Caption, request, QString(), QString()});
    const Answer a = next();
    if (!a.Accepted)
        return QString();
    // A negative FilterIndex leaves the caller's filter choice as it was.
    if (a.FilterIndex >= 0)
        request.FilterIndex = a.FilterIndex;
    return a.Text;
}

QString ScriptedChooser::openFile(QWidget *, FileRequest &request)
{
    return fileBox(QStringLiteral("open"), request);
}

QString ScriptedChooser::saveFile(QWidget *, FileRequest &request)
{
    return fileBox(QStringLiteral("save"), request);
}

QString ScriptedChooser::folder(QWidget *, const QString &caption, const QString &start)
{
    FileRequest request;
    request.Caption = caption;
    request.Folder = start;
    Boxes.append(Box{QStringLiteral("folder"), caption, request, QString(), QString()});
    const Answer a = next();
    return a.Accepted ? a.Text : QString();
}

bool ScriptedChooser::inputText(QWidget *, const QString &caption, const QString &prompt, QString *text)
{
    Boxes.append(Box{QStringLiteral("input"), caption, FileRequest(), prompt, text ? *text : QString()});
    const Answer a = next();
    // The text stays unchanged when the prompt is rejected or text is null.
    if (a.Accepted && text)
        *text = a.Text;
    return a.Accepted;
}

ChooserScope::ChooserScope()
{
    auto chooser = std::make_unique<ScriptedChooser>();
    m_chooser = chooser.get();
    // install hands back the chooser it replaces. m_chooser points at the scripted chooser while
    // it is installed.
    m_previous = Chooser::install(std::move(chooser));
}

ChooserScope::~ChooserScope()
{
    Chooser::install(std::move(m_previous));
}
