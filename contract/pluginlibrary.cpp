/*
 * Implements the shared entry path of plug-in libraries. createClass checks the contract version
 * and the host's identity answer, prepares the sync helper, then builds the plug-in object once
 * and caches it until its destructor calls pluginDestroyed. Exceptions are caught and logged at
 * this boundary. The folder helpers find the library's parent folder, the program's folder, or the
 * SIVANO_HOME override.
 */
#include "contract/pluginlibrary.h"

#include "contract/plugincore.h"
#include "contract/sivanocore.h"
#include "contract/synchelper.h"
#include "base/utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <dlfcn.h>
#include <exception>

namespace {
// Each library links its own copy of this runtime, so this is per library.
TPluginCore *libraryPlugin = nullptr;
} // namespace

namespace PluginLibrary {

void logFailure(TSivanoCore *core, const QString &text)
{
    // Falls back to Qt's log when there is no host or when the host's log call throws.
    if (core) {
        try {
            core->AddToLog(text, 0);
            return;
        } catch (...) {
        }
    }
    qWarning().noquote() << text;
}

bool hostIdentityMatches(TSivanoCore *core)
{
    const TShortText answer = core->GetOption(TShortText("version"), TShortText());
    return TSUtils::Unscramble(answer.toString()) == QLatin1String(SivanoIdentityText);
}

TPluginCore *createClass(TSivanoCore *core, double version, Factory factory)
{
    if (version != SivanoContractVersion || !core || !factory)
        return nullptr;
    try {
        if (!hostIdentityMatches(core))
            return nullptr;
        TSyncHelper::ensure();
        // A repeated CreateClass call returns the same cached object instead of building a second
        // one.
        if (!libraryPlugin)
            libraryPlugin = factory(core);
        return libraryPlugin;
    } catch (const std::exception &e) {
        logFailure(core, QStringLiteral("Plug-in creation failed: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        logFailure(core, QStringLiteral("Plug-in creation failed"));
    }
    return nullptr;
}

void pluginDestroyed(TPluginCore *plugin)
{
    if (plugin == libraryPlugin)
        libraryPlugin = nullptr;
}

QString GetHostFolder()
{
    Dl_info info{};
    // dladdr on one of this library's own functions yields the library file's path; if that fails,
    // the program's folder is used instead.
    if (!dladdr(reinterpret_cast<void *>(&GetHostFolder), &info) || !info.dli_fname)
        return GetExeFolder();
    QDir dir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir();
    dir.cdUp();
    return dir.absolutePath() + QLatin1Char('/');
}

QString GetExeFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath() + QLatin1Char('/');
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2) + QLatin1Char('/');
}

QString GetProgramFolder()
{
    const QString home = qEnvironmentVariable("SIVANO_HOME");
    return home.isEmpty() ? GetHostFolder() : home;
}

} // namespace PluginLibrary
