#pragma once

#include "ui/chooser.h"

#include <QList>
#include <QString>

#include <memory>

// A chooser that answers from a script in place of the user: each box takes
// the next answer; with none left it is cancelled. Every box asked for is
// recorded, answered or not.
class ScriptedChooser : public Chooser
{
public:
    struct Answer
    {
        bool Accepted = false;
        QString Text;          // file or folder name, or the typed text
        int FilterIndex = -1;  // -1 leaves the request's index as it was
    };
    struct Box
    {
        QString Kind;  // "open", "save", "folder" or "input"
        QString Caption;
        FileRequest Request;  // as the window filled it in
        QString Prompt;       // input boxes
        QString Text;         // the text an input box was preset with
    };

    // Script the next box: OK with this name or text, or Cancel.
    void answer(const QString &text, int filterIndex = -1) { Answers.append(Answer{true, text, filterIndex}); }
    void cancel() { Answers.append(Answer()); }

    QString openFile(QWidget *parent, FileRequest &request) override;
    QString saveFile(QWidget *parent, FileRequest &request) override;
    QString folder(QWidget *parent, const QString &caption, const QString &start) override;
    bool inputText(QWidget *parent, const QString &caption, const QString &prompt, QString *text) override;

    QList<Answer> Answers;
    QList<Box> Boxes;

private:
    Answer next();
    QString fileBox(const QString &kind, FileRequest &request);
};

// Installs a scripted chooser for the lifetime of the object and puts the
// previous one back afterwards.
class ChooserScope
{
public:
    ChooserScope();
    ~ChooserScope();
    ChooserScope(const ChooserScope &) = delete;
    ChooserScope &operator=(const ChooserScope &) = delete;

    ScriptedChooser *operator->() const { return m_chooser; }
    ScriptedChooser &chooser() const { return *m_chooser; }

private:
    ScriptedChooser *m_chooser = nullptr;
    std::unique_ptr<Chooser> m_previous;
};
