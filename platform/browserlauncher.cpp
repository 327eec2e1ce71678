#include "platform/browserlauncher.h"

#include "platform/desktopopener.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

BrowserLauncher::~BrowserLauncher() = default;

namespace {

BrowserLauncher *installed = nullptr;

} // namespace

std::optional<QUrl> BrowserLauncher::checkedAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Blanks and control characters are percent-encoded on the way out,
    // so the browser gets the one address that was checked.
    const QUrl url(trimmed);
    if (trimmed.isEmpty() || !url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp"))
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    return url;
}

BrowserLauncher::Result BrowserLauncher::open(const QString &text, bool viaBrowser)
{
    const std::optional<QUrl> address = checkedAddress(text);
    if (!address)
        return Result::Refused;
    if (viaBrowser) {
        const QString program = browserCommand();
        if (!program.isEmpty())
            return startBrowser(program, *address) ? Result::Browser : Result::Failed;
    }
    return openWithDesktop(*address) ? Result::Desktop : Result::Failed;
}

BrowserLauncher &BrowserLauncher::instance()
{
    static SystemBrowserLauncher system;
    return installed ? *installed : system;
}

void BrowserLauncher::setInstance(BrowserLauncher *launcher)
{
    installed = launcher;
}

// --- Linux --------------------------------------------------------------------

QString SystemBrowserLauncher::fromBrowserVariable(const QString &value)
{
    // The variable lists commands separated by colons; an entry with
    // arguments or a "%s" placeholder names no program by itself.
    const QString first = value.section(QLatin1Char(':'), 0, 0).trimmed();
    if (first.isEmpty() || first.contains(QLatin1Char(' ')) || first.contains(QLatin1Char('%')))
        return QString();
    if (first.contains(QLatin1Char('/'))) {
        const QFileInfo info(first);
        return info.isAbsolute() && info.isFile() && info.isExecutable() ? info.filePath() : QString();
    }
    return QStandardPaths::findExecutable(first);
}

QString SystemBrowserLauncher::browserCommand() const
{
    const QString fromVariable = fromBrowserVariable(qEnvironmentVariable("BROWSER"));
    if (!fromVariable.isEmpty())
        return fromVariable;
    // Without a browser of its own the desktop's opener takes the address.
    return QStandardPaths::findExecutable(QStringLiteral("x-www-browser"));
}

bool SystemBrowserLauncher::startBrowser(const QString &program, const QUrl &address)
{
    return QProcess::startDetached(program, {address.toString(QUrl::FullyEncoded)});
}

bool SystemBrowserLauncher::openWithDesktop(const QUrl &address)
{
    return DesktopOpener::openAddress(address);
}
