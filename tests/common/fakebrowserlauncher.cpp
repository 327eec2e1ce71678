/*
 * Both launch calls record the fully encoded address and return true; with Fails set they record
 * nothing and return false.
 */
#include "common/fakebrowserlauncher.h"

bool FakeBrowserLauncher::startBrowser(const QString &program, const QUrl &address)
{
    if (Fails)
        return false;
    Started.append({program, address.toString(QUrl::FullyEncoded)});
    return true;
}

bool FakeBrowserLauncher::openWithDesktop(const QUrl &address)
{
    if (Fails)
        return false;
    Desktop.append(address.toString(QUrl::FullyEncoded));
    return true;
}
