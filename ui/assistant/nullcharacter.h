/*
 * Stands in for a character that cannot be loaded: load refuses every name and hasCharacter is
 * always false. Show, hide and play hand back requests that are already complete, so a caller
 * waiting on them goes on at once. The connection flag and the language id are only stored and
 * read back; speech, moves and commands do nothing.
 */
#pragma once

#include "ui/assistant/agentcharacter.h"

// A character that cannot be loaded: the assistant then plays nothing and
// the program runs on without it.
class NullCharacter : public AgentCharacter
{
    Q_OBJECT

public:
    using AgentCharacter::AgentCharacter;

    bool isConnected() const override { return m_connected; }
    void setConnected(bool connected) override { m_connected = connected; }
    bool load(const QString &) override { return false; }
    void unload(const QString &) override {}
    bool hasCharacter(const QString &) const override { return false; }

    AgentRequestPtr show(bool) override { return done(); }
    AgentRequestPtr hide(bool) override { return done(); }
    AgentRequestPtr play(const QString &) override { return done(); }
    void speak(const QString &) override {}
    void moveTo(int, int, int) override {}
    QRect geometry() const override { return QRect(); }

    int languageId() const override { return m_languageId; }
    void setLanguageId(int id) override { m_languageId = id; }
    void setSoundEffectsOn(bool) override {}
    void setIdleOn(bool) override {}

    void removeAllCommands() override {}
    void setCommandsVoice(const QString &) override {}
    void addCommand(const QString &, const QString &, const QString &, bool, bool) override {}
    void removeCommand(const QString &) override {}

private:
    // Each call makes a new request and completes it before returning, so nothing that waits on it
    // is held.
    static AgentRequestPtr done()
    {
        auto request = std::make_shared<AgentRequest>();
        request->complete();
        return request;
    }

    bool m_connected = false;
    int m_languageId = 0;
};
