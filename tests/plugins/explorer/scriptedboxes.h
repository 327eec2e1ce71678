#pragma once

#include "plugins/explorer/explorerboxes.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace SIVANO_EXPLORER_NS {

// Boxes that answer from a script in place of the user and record what was
// asked. Questions and text boxes take the next answer; with none left they
// are answered No or cancelled.
class ScriptedBoxes : public ExplorerBoxes
{
public:
    struct Answer
    {
        bool Accepted = false;
        QString Text;
    };

    int Beeps = 0;
    QStringList Shown;  // "info: text", "question: text", "save: caption|proposed", ...
    QList<Answer> Answers;

    void answer(const QString &text = QString()) { Answers.append(Answer{true, text}); }
    void cancel() { Answers.append(Answer()); }

    void beep() override { ++Beeps; }
    void information(QWidget *, const QString &text) override { Shown.append(QStringLiteral("info: ") + text); }
    bool question(QWidget *, const QString &text) override
    {
        Shown.append(QStringLiteral("question: ") + text);
        return next().Accepted;
    }
    QString saveFile(QWidget *, const QString &caption, const QString &proposed) override
    {
        Shown.append(QStringLiteral("save: ") + caption + QLatin1Char('|') + proposed);
        const Answer a = next();
        return a.Accepted ? a.Text : QString();
    }
    QString folder(QWidget *, const QString &caption, const QString &start) override
    {
        Shown.append(QStringLiteral("folder: ") + caption + QLatin1Char('|') + start);
        const Answer a = next();
        return a.Accepted ? a.Text : QString();
    }
    bool inputText(QWidget *, const QString &caption, const QString &prompt, QString *text) override
    {
        Shown.append(QStringLiteral("input: ") + caption + QLatin1Char('|') + prompt + QLatin1Char('|') + *text);
        const Answer a = next();
        if (a.Accepted)
            *text = a.Text;
        return a.Accepted;
    }

private:
    Answer next() { return Answers.isEmpty() ? Answer() : Answers.takeFirst(); }
};

// Installs scripted boxes while it lives.
class BoxesScope
{
public:
    BoxesScope()
    {
        auto boxes = std::make_unique<ScriptedBoxes>();
        m_boxes = boxes.get();
        m_previous = ExplorerBoxes::install(std::move(boxes));
    }
    ~BoxesScope() { ExplorerBoxes::install(std::move(m_previous)); }
    BoxesScope(const BoxesScope &) = delete;
    BoxesScope &operator=(const BoxesScope &) = delete;

    ScriptedBoxes *operator->() const { return m_boxes; }

private:
    ScriptedBoxes *m_boxes = nullptr;
    std::unique_ptr<ExplorerBoxes> m_previous;
};

} // namespace SIVANO_EXPLORER_NS
