#pragma once

#include "core/engine/projectservices.h"

#include <QStringList>

// Gives projects and start points a fresh set of services for one test and
// collects their log lines; the previous set is put back afterwards.
class ServicesScope
{
public:
    ServicesScope() : m_saved(ProjectServices())
    {
        ProjectServices() = TProjectServices();
        ProjectServices().Log = [this](const QString &text, bool) { LogLines.append(text); };
    }
    ~ServicesScope() { ProjectServices() = m_saved; }

    ServicesScope(const ServicesScope &) = delete;
    ServicesScope &operator=(const ServicesScope &) = delete;

    QStringList LogLines;

private:
    TProjectServices m_saved;
};
