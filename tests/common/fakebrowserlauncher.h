#pragma once

#include "platform/browserlauncher.h"

// Records what would have been opened; starts nothing.
class FakeBrowserLauncher : public BrowserLauncher
{
public:
    QString Browser;                          // what browserCommand answers
    QList<QPair<QString, QString>> Started;   // program and its argument
    QStringList Desktop;                      // addresses the desktop got
    bool Fails = false;

    QString browserCommand() const override { return Browser; }

protected:
    bool startBrowser(const QString &program, const QUrl &address) override;
    bool openWithDesktop(const QUrl &address) override;
};
