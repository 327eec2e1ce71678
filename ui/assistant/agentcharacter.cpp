/*
 * Completes requests and picks the character implementation from the platform name: the offscreen
 * and minimal platforms get a NullCharacter, and every other platform gets a QtCharacter.
 */
#include "ui/assistant/agentcharacter.h"

#include "ui/assistant/nullcharacter.h"
#include "ui/assistant/qtcharacter.h"

#include <QGuiApplication>

AgentRequest::AgentRequest() = default;
AgentRequest::~AgentRequest() = default;

void AgentRequest::complete()
{
    if (m_status == 0)
        return;
    m_status = 0;
    emit finished();
}

AgentCharacter::AgentCharacter(QObject *parent)
    : QObject(parent)
{
}

AgentCharacter::~AgentCharacter() = default;

std::unique_ptr<AgentCharacter> AgentCharacter::createDefault()
{
    // Platforms that draw into memory only have nobody to show it to.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return std::make_unique<NullCharacter>();
    return std::make_unique<QtCharacter>();
}
