#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Hands a web or FTP address to the user's browser, or to the desktop's
// handler for addresses.
//
// Only an http, https or ftp address with a host ever leaves the program:
// the address is one argument of the started program and no shell sees it,
// so text from a list or a page cannot become an option or a command.
class BrowserLauncher
{
public:
    virtual ~BrowserLauncher();

    // The browser program addresses are handed to; empty when none is found.
    virtual QString browserCommand() const = 0;

    // The address as it may be handed over, or nothing for anything but a
    // valid http, https or ftp address with a host.
    static std::optional<QUrl> checkedAddress(const QString &text);

    enum class Result { Browser, Desktop, Refused, Failed };
    // With viaBrowser and a browser found, that browser is started with the
    // address; otherwise the desktop opens it. An address that fails the
    // check goes nowhere (Refused).
    Result open(const QString &text, bool viaBrowser);

    // The launcher the program uses; tests put a fake in its place.
    static BrowserLauncher &instance();
    // Null brings the system's launcher back. The launcher is not owned.
    static void setInstance(BrowserLauncher *launcher);

protected:
    // Starts program on its own with the address as its one argument.
    virtual bool startBrowser(const QString &program, const QUrl &address) = 0;
    virtual bool openWithDesktop(const QUrl &address) = 0;
};

// The Linux launcher: $BROWSER (its first entry, when it names an
// executable), then x-www-browser, each looked up on PATH and started
// detached; the desktop opener (platform/desktopopener.h) when none is
// found.
class SystemBrowserLauncher : public BrowserLauncher
{
public:
    QString browserCommand() const override;

    // The program a $BROWSER value names, looked up on PATH; empty when its
    // first entry is not an executable file.
    static QString fromBrowserVariable(const QString &value);

protected:
    bool startBrowser(const QString &program, const QUrl &address) override;
    bool openWithDesktop(const QUrl &address) override;
};
