#pragma once

#include "ui/assistant/agentcharacter.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>

class QTimer;
class QVariantAnimation;
class QWidget;

// The assistant's character as a window of our own: a frameless, top-most
// tool window that shows the frames in resources/assistant/, speaks in a
// balloon beside it (for a reading time, or until the balloon is clicked),
// glides when it moves and offers its commands in its context menu.
class QtCharacter : public AgentCharacter
{
    Q_OBJECT

public:
    explicit QtCharacter(QObject *parent = nullptr);
    ~QtCharacter() override;

    bool isConnected() const override { return m_connected; }
    void setConnected(bool connected) override { m_connected = connected; }
    bool load(const QString &name) override;
    void unload(const QString &name) override;
    bool hasCharacter(const QString &name) const override;

    AgentRequestPtr show(bool fast) override;
    AgentRequestPtr hide(bool fast) override;
    AgentRequestPtr play(const QString &animation) override;
    void speak(const QString &text) override;
    void moveTo(int x, int y, int speed) override;
    QRect geometry() const override;

    int languageId() const override { return m_languageId; }
    void setLanguageId(int id) override { m_languageId = id; }
    void setSoundEffectsOn(bool on) override { m_soundEffects = on; }
    void setIdleOn(bool on) override { m_idle = on; }

    void removeAllCommands() override;
    void setCommandsVoice(const QString &text) override { m_commandsVoice = text; }
    void addCommand(const QString &name, const QString &caption, const QString &voice, bool enabled,
                    bool visible) override;
    void removeCommand(const QString &name) override;

    // The names play knows.
    static QStringList animationNames();
    // The character's window and its speech balloon; null until loaded.
    QWidget *characterWindow() const;
    QWidget *balloonWindow() const;
    // The text the balloon shows, when it shows.
    QString balloonText() const;
    // Picks the command named name, as its menu entry would.
    void chooseCommand(const QString &name);
    // Hides the balloon as a click on it would.
    void dismissBalloon();

    // A spoken text longer than this is cut in the balloon.
    static constexpr int MaxSpeechLength = 2000;
    // Reading time of the balloon: a base and a time per character, capped.
    static constexpr int ReadingBaseMs = 1500;
    static constexpr int ReadingPerCharMs = 55;
    static constexpr int ReadingMaxMs = 20000;
    static constexpr int FadeMs = 300;
    static constexpr int MaxMoveMs = 5000;

private:
    struct Command
    {
        QString Name;
        QString Caption;
        bool Enabled = true;
        bool Visible = true;
    };
    struct Step
    {
        QString Frame;
        int Ms = 0;
    };
    class CharacterWindow;
    class BalloonWindow;

    void setFrame(const QString &name);
    QPixmap frame(const QString &name);
    void nextStep();
    void finishAnimation();
    void hideBalloon(bool notify);
    void placeBalloon();
    void placeAtHome();
    void fade(double from, double to, const AgentRequestPtr &request, bool hideAfter);
    void showMenu(const QPoint &at);
    void idleTick();

    bool m_connected = false;
    QString m_name;
    int m_languageId = 0x0409;
    bool m_soundEffects = false;
    bool m_idle = false;
    QString m_commandsVoice;
    QList<Command> m_commands;

    QPointer<CharacterWindow> m_window;
    QPointer<BalloonWindow> m_balloon;
    QHash<QString, QPixmap> m_frames;
    QString m_restFrame;

    QList<Step> m_steps;
    int m_stepIndex = 0;
    AgentRequestPtr m_playing;
    QTimer *m_stepTimer = nullptr;
    QTimer *m_readingTimer = nullptr;
    QTimer *m_talkTimer = nullptr;
    QTimer *m_idleTimer = nullptr;
    QVariantAnimation *m_move = nullptr;
    QVariantAnimation *m_fade = nullptr;
    AgentRequestPtr m_fading;
    bool m_placed = false;
};
