#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <memory>

// Something the character works on for a while (showing, hiding, an
// animation). Status is 0 once it is complete; finished is emitted then.
class AgentRequest : public QObject
{
    Q_OBJECT

public:
    AgentRequest();
    ~AgentRequest() override;

    int Status() const { return m_status; }
    // Marks the request complete; only the first call emits finished.
    void complete();

signals:
    void finished();

private:
    int m_status = 1;
};

using AgentRequestPtr = std::shared_ptr<AgentRequest>;

// The animated character the assistant's scripts drive: loaded under a
// name, shown, hidden, moved, made to play named animations and to speak
// in a balloon, and given commands the user picks from it. The player
// (TAgentScript) holds one for the whole run.
//
// balloonHidden follows each speak once its balloon has gone (read, clicked
// away, or the character hidden); commandChosen gives the name of a command
// the user picked. Operations other than setConnected, load, unload and
// hasCharacter act on the loaded character and do nothing without one.
class AgentCharacter : public QObject
{
    Q_OBJECT

public:
    explicit AgentCharacter(QObject *parent = nullptr);
    ~AgentCharacter() override;

    // The best character the platform can show: a window of our own, or a
    // character that shows nothing when no screen can show one.
    static std::unique_ptr<AgentCharacter> createDefault();

    virtual bool isConnected() const = 0;
    virtual void setConnected(bool connected) = 0;
    // False when no character can be made available under name.
    virtual bool load(const QString &name) = 0;
    virtual void unload(const QString &name) = 0;
    virtual bool hasCharacter(const QString &name) const = 0;

    virtual AgentRequestPtr show(bool fast) = 0;
    virtual AgentRequestPtr hide(bool fast) = 0;
    // An animation the character does not know completes at once.
    virtual AgentRequestPtr play(const QString &animation) = 0;
    virtual void speak(const QString &text) = 0;
    // Moves the character's top left corner to a screen position, taking
    // about speed milliseconds; 0 or less jumps there.
    virtual void moveTo(int x, int y, int speed) = 0;
    // The character's rectangle on the screen.
    virtual QRect geometry() const = 0;

    virtual int languageId() const = 0;
    virtual void setLanguageId(int id) = 0;
    virtual void setSoundEffectsOn(bool on) = 0;
    virtual void setIdleOn(bool on) = 0;

    virtual void removeAllCommands() = 0;
    // The caption of the whole command set.
    virtual void setCommandsVoice(const QString &text) = 0;
    virtual void addCommand(const QString &name, const QString &caption, const QString &voice, bool enabled,
                            bool visible) = 0;
    virtual void removeCommand(const QString &name) = 0;

signals:
    void balloonHidden();
    void commandChosen(const QString &name);
};
