#pragma once

#include "platform/desktopopener.h"

namespace DesktopOpener {

// Keeps what it was given, in order; with NoProgram set, nothing opens.
class FakeBackend : public Backend
{
public:
    void open(const QUrl &target, const Failed &failed) override;
    QList<QUrl> Opened;
    bool NoProgram = false;
};

} // namespace DesktopOpener
