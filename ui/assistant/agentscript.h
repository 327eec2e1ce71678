#pragma once

#include "base/xmldocument.h"
#include "ui/assistant/agentcharacter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <stdexcept>

class TfoAgentQuestion;

// What goes wrong in a script: an item it names that is not there, a file
// that does not read. The player unloads the character before it raises
// one for a missing item.
class TAgentScriptError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The player of the assistant's help scripts: one XML file per window or
// page, whose items make the character speak, act and ask questions. It
// plays from ExecuteScript and then moves on from the character's events
// (balloon gone, command picked) and the question balloon's answers.
//
// Element and attribute names of a script match exactly (the settings
// files ignore case; scripts do not).
class TAgentScript : public QObject
{
    Q_OBJECT

public:
    // Without a character the player plays nothing.
    explicit TAgentScript(std::unique_ptr<AgentCharacter> control, QObject *parent = nullptr);
    ~TAgentScript() override;

    // Full path of the script file to play; it must lie in the program
    // folder's "Mentorix".
    QString Script;
    // The character's name.
    QString Agent = QStringLiteral("Merlin");
    // Lower-case language name that picks the speech language.
    QString Language = QStringLiteral("english");
    std::unique_ptr<AgentCharacter> AgentControl;
    XmlDocument Document;
    QString CurrentItem;
    QString Answer;
    // A global command has set CurrentItem; the next run starts there.
    bool JumpPending = false;
    QString CurrentType;
    // The open question balloon; it clears itself when the balloon goes.
    QPointer<TfoAgentQuestion> Question;
    QPointer<QWidget> Form;
    bool CharacterLoaded = false;

    // Plays Script for form; every failure ends it without a word to the
    // user (a broken script is logged). The script ends when form closes.
    void ExecuteScript(QWidget *form);
    // Ends the script being played: the character and its balloons go,
    // and nothing more of it is played.
    void EndScript();
    void Unload();
    // The answer picked in the question balloon.
    void SetCommand(const QString &name);
    // The character's events: raise TAgentScriptError for a missing item.
    void AgentBalloonHide();
    void AgentCommand(const QString &name);
    // The widget under parent named name (ignoring case), depth first in
    // child order; labels and pictures are not looked at.
    static QWidget *FindControl(QWidget *parent, const QString &name);
    // The speech language of a lower-case language name.
    static int SpeechLanguageId(const QString &language);

    // An attribute or child with exactly this name; empty or null without.
    static QString attributeOf(const XmlElement *element, const QString &name);
    static XmlElement *childOf(const XmlElement *element, const QString &name);

    // How long an animation or a hide may hold the player.
    void setWaitLimit(int ms) { m_waitLimitMs = ms; }

    // One run executes at most this many items: a script whose actions
    // loop without speaking would otherwise hold the program for ever.
    static constexpr int MaxItemsPerRun = 1000;
    static constexpr int WaitLimitMs = 5000;
    // Script files larger than this are not read.
    static constexpr qint64 MaxScriptSize = 1024 * 1024;
    // The caption of the program's command set on the character.
    static const QString CommandsVoice;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchForm(QWidget *form);
    void Run();
    XmlElement *FindItem();
    void Advance(const XmlElement *item);
    void ExecuteItem(const XmlElement *item);
    void AskQuestion(const XmlElement *item);

    void loadScript();
    bool characterAvailable() const;
    void moveCharacter(const XmlElement *item);
    void waitFor(const AgentRequestPtr &request);
    void connectControl();

    bool m_keepGoing = false;
    // The script was ended: events of the character that come after are
    // no cue to play on.
    bool m_ended = false;
    QPointer<QWidget> m_watched;
    QMetaObject::Connection m_watchedGone;
    int m_waitLimitMs = WaitLimitMs;
};
