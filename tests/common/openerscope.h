#pragma once

#include "common/fakebackend.h"

#include <QStringList>
#include <QUrl>

// A fake desktop opener in place while the object lives: what the program
// hands to the desktop is kept, and nothing is started.
struct OpenerScope
{
    OpenerScope() { DesktopOpener::setBackend(&Backend); }
    ~OpenerScope() { DesktopOpener::setBackend(nullptr); }
    OpenerScope(const OpenerScope &) = delete;
    OpenerScope &operator=(const OpenerScope &) = delete;

    // What was handed over, in order: files and folders as paths, addresses
    // as text.
    QStringList opened() const
    {
        QStringList targets;
        for (const QUrl &url : Backend.Opened)
            targets.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
        return targets;
    }

    DesktopOpener::FakeBackend Backend;
};
