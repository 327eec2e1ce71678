/*
 * Loads plug-ins from shared libraries in the installed "Plugins" folder and passes the host's
 * calls on to them. The constructor scans the folder in name order; each library is checked on
 * disk, opened, checked again, and asked through its exported CreateClass for a plug-in object,
 * which is kept together with the library handle. Broadcast calls go through forEachGuarded, which
 * logs an exception from one plug-in and carries on with the next; protocol queries visit only
 * plug-ins whose kind is pkProtocol and either add up their answers or pick the first that serves
 * a scheme. The destructor deletes every object before it closes any library.
 */
#include "core/plugins.h"

#include "contract/plugincore.h"
#include "contract/plugindownload.h"
#include "contract/pluginprotocol.h"
#include "contract/sivanocore.h"
#include "base/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QtDebug>

#include <dlfcn.h>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using CreateClassFunction = TPluginCore *(*)(TSivanoCore *, double);

QString describe(const std::exception &e)
{
    return QString::fromLocal8Bit(e.what());
}

// Scheme names are compared exactly, with case, against each of the protocol's EntryCount entries.
bool serves(TPluginProtocol *protocol, const QString &scheme)
{
    for (int i = 0; i < protocol->EntryCount; ++i) {
        if (protocol->GetProtocol(i) == scheme)
            return true;
    }
    return false;
}

} // namespace

TPlugins::TPlugins() = default;

TPlugins::TPlugins(TSivanoCore *core, LogHook log)
    : m_core(core)
    , m_log(std::move(log))
{
    // Without a host interface no folder is scanned, and the list stays empty.
    if (!m_core) {
        this->log(QStringLiteral("Plugins not loaded: no host interface"), true);
        return;
    }
    m_folder = ProgramFolder::installedFilePath(QStringLiteral("Plugins"));
    loadFolder(m_folder);
}

TPlugins::~TPlugins()
{
    // No plug-in object may outlive the code of its class.
    for (TPluginCore *plugin : std::as_const(m_items))
        delete plugin;
    m_items.clear();
    for (void *handle : std::as_const(m_handles))
        dlclose(handle);
    m_handles.clear();
}

// Without a hook only messages that are not details reach qWarning; details are dropped.
void TPlugins::log(const QString &text, bool detail) const
{
    if (m_log)
        m_log(text, detail);
    else if (!detail)
        qWarning().noquote() << text;
}

namespace {

// Judges the file itself (never what a link points to) and reports its
// identity, so the loader can tell whether it loaded the file it checked.
QString checkLibraryFile(const QString &path, struct stat *checked)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW makes a symbolic link fail to open, and O_NONBLOCK keeps a FIFO from blocking the
    // open. fstat on the open descriptor then judges the very file that was opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return QStringLiteral("cannot be opened (or is a link)");
    struct stat info {};
    const bool statted = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!statted)
        return QStringLiteral("cannot be read");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("not a regular file");
    // The owner must be the effective user or root, and any group or other write bit refuses the
    // file: mode 0644 passes, 0664 does not.
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return QStringLiteral("owned by another user");
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("writable by group or others");
    // The identity is filled in only for an accepted file.
    if (checked)
        *checked = info;
    return QString();
}

} // namespace

// An empty string means the file would be accepted.
QString TPlugins::refusalReason(const QString &path)
{
    return checkLibraryFile(path, nullptr);
}

void TPlugins::loadFolder(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    // Name order, so the plug-in that serves a scheme first is the same on
    // every start.
    const QStringList names = dir.entryList({QStringLiteral("*.so")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names)
        loadLibrary(dir.filePath(name));
}

void TPlugins::loadLibrary(const QString &path)
{
    struct stat checked {};
    const QString refusal = checkLibraryFile(path, &checked);
    if (!refusal.isEmpty()) {
        log(QStringLiteral("Plugin refused: %1: %2").arg(path, refusal));
        return;
    }

    const QByteArray name = QFile::encodeName(path);
    // RTLD_NOW resolves every symbol at open, so a library with unresolved symbols fails here
    // rather than at its first call; RTLD_LOCAL keeps one plug-in's symbols out of the others'
    // lookups.
    void *handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *error = dlerror();
        log(QStringLiteral("Plugin not loaded: %1: %2").arg(path, QString::fromLocal8Bit(error ? error : "unknown error")));
        return;
    }
    // The file must still be the one that was checked.
    struct stat loaded {};
    // The device and inode after dlopen must match the ones that were checked; a file swapped in
    // between is closed again.
    if (::stat(name.constData(), &loaded) != 0 || loaded.st_dev != checked.st_dev || loaded.st_ino != checked.st_ino) {
        log(QStringLiteral("Plugin refused: %1: replaced while loading").arg(path));
        dlclose(handle);
        return;
    }

    // dlerror is cleared first, so a later dlerror call reports only what dlsym did.
    dlerror();
    auto createClass = reinterpret_cast<CreateClassFunction>(dlsym(handle, "CreateClass"));
    if (!createClass) {
        log(QStringLiteral("Plugin skipped: %1: no CreateClass").arg(path), true);
        dlclose(handle);
        return;
    }

    TPluginCore *plugin = nullptr;
    // The plug-in receives the host and the contract version. A null result means it declined
    // them; a thrown exception is logged and then handled the same way, so in both cases the
    // library is closed.
    try {
        plugin = createClass(m_core, SivanoContractVersion);
    } catch (const std::exception &e) {
        log(QStringLiteral("Plugin failed to load: %1: %2").arg(path, describe(e)));
        plugin = nullptr;
    } catch (...) {
        log(QStringLiteral("Plugin failed to load: %1: unknown exception").arg(path));
        plugin = nullptr;
    }
    if (!plugin) {
        log(QStringLiteral("Plugin refused the host: %1").arg(path), true);
        dlclose(handle);
        return;
    }
    // Handle and object are appended together, so both lists grow in step and the destructor can
    // delete every object before closing any library.
    m_handles.append(handle);
    m_items.append(plugin);
    log(QStringLiteral("Plugin loaded: %1 (%2)").arg(path, plugin->Title.toString()), true);
}

TPluginCore *TPlugins::Items(int index) const
{
    // An index out of range gives null instead of failing.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

TPluginProtocol *TPlugins::protocolAt(int index) const
{
    // The kind is checked before the cast; a protocol-kind object that is not a TPluginProtocol
    // also gives null, and callers skip it.
    TPluginCore *plugin = Items(index);
    if (!plugin || plugin->Kind != pkProtocol)
        return nullptr;
    return dynamic_cast<TPluginProtocol *>(plugin);
}

TPluginProtocol *TPlugins::protocolForScheme(const QString &scheme) const
{
    if (scheme.isEmpty())
        return nullptr;
    // The first protocol in load order (file-name order) that serves the scheme wins; an empty
    // scheme matches none.
    for (int i = 0; i < Count(); ++i) {
        TPluginProtocol *protocol = protocolAt(i);
        if (protocol && serves(protocol, scheme))
            return protocol;
    }
    return nullptr;
}

template<typename F>
void TPlugins::forEachGuarded(const char *what, F &&call)
{
    // An exception is logged with the plug-in's title and the call's name, and the loop goes on
    // with the next plug-in.
    for (TPluginCore *plugin : std::as_const(m_items)) {
        try {
            call(plugin);
        } catch (const std::exception &e) {
            log(QStringLiteral("Plugin %1 failed in %2: %3").arg(plugin->Title.toString(), QLatin1String(what), describe(e)));
        } catch (...) {
            log(QStringLiteral("Plugin %1 failed in %2").arg(plugin->Title.toString(), QLatin1String(what)));
        }
    }
}

template<typename F>
void TPlugins::forEachProtocol(F &&call) const
{
    for (int i = 0; i < Count(); ++i) {
        if (TPluginProtocol *protocol = protocolAt(i))
            call(protocol);
    }
}

int TPlugins::ProtocolCount() const
{
    int count = 0;
    forEachProtocol([&](TPluginProtocol *) { ++count; });
    return count;
}

void TPlugins::LoadOptions()
{
    forEachGuarded("LoadOptions", [](TPluginCore *p) { p->LoadOptions(); });
}

void TPlugins::SaveOptions()
{
    forEachGuarded("SaveOptions", [](TPluginCore *p) { p->SaveOptions(); });
}

void TPlugins::OptionsChanged()
{
    forEachGuarded("OptionsChanged", [](TPluginCore *p) { p->OptionsChanged(); });
}

void TPlugins::SetSkin(const QString &path)
{
    const TShortText text(path);
    forEachGuarded("SetSkin", [&](TPluginCore *p) { p->SetSkin(text); });
}

void TPlugins::SetLanguage(const QString &lang)
{
    const TShortText text(lang);
    forEachGuarded("SetLanguage", [&](TPluginCore *p) { p->SetLanguage(text); });
}

void TPlugins::Idle()
{
    // Plug-ins get no idle calls while the application is shutting down.
    if (QCoreApplication::closingDown())
        return;
    forEachGuarded("Idle", [](TPluginCore *p) { p->Idle(); });
}

void TPlugins::SendMessage(const QString &message, const QString &value)
{
    const TShortText msg(message);
    const TShortText param(value);
    forEachGuarded("SendMessage", [&](TPluginCore *p) { p->SendMessage(msg, param); });
}

bool TPlugins::OpenUrl(const QString &url)
{
    const TShortText text(url);
    // Only tool plug-ins are asked, in load order; the first that accepts the URL ends the search,
    // and false means none accepted it.
    for (TPluginCore *plugin : std::as_const(m_items)) {
        if (plugin->Kind != pkTool)
            continue;
        auto *tool = dynamic_cast<TPluginTools *>(plugin);
        if (tool && tool->OpenUrl(text))
            return true;
    }
    return false;
}

void TPlugins::ProcessQueues()
{
    forEachProtocol([](TPluginProtocol *p) { p->ProcessQueue(); });
}

void TPlugins::StopAll()
{
    forEachProtocol([](TPluginProtocol *p) { p->StopAll(); });
}

int TPlugins::GetActiveCount() const
{
    // With no protocol plug-ins the sum is 0; GetPendingCount and GetSpeed work the same way.
    int sum = 0;
    forEachProtocol([&](TPluginProtocol *p) { sum += p->GetActiveCount(); });
    return sum;
}

int TPlugins::GetPendingCount() const
{
    int sum = 0;
    forEachProtocol([&](TPluginProtocol *p) { sum += p->GetPendingCount(); });
    return sum;
}

qint64 TPlugins::GetSpeed() const
{
    qint64 sum = 0;
    forEachProtocol([&](TPluginProtocol *p) { sum += p->GetTotalSpeed(); });
    return sum;
}

int TPlugins::GetMaxConnections(const QString &protocol) const
{
    TPluginProtocol *plugin = protocolForScheme(protocol);
    // 0 when no loaded protocol serves the scheme.
    return plugin ? plugin->GetMaxConnections() : 0;
}

TPluginDownload *TPlugins::FindDownload(const QString &url) const
{
    // An exception anywhere in the lookup yields null, the same answer as a URL that no protocol
    // serves.
    try {
        TPluginProtocol *protocol = protocolForScheme(urlScheme(url));
        return protocol ? protocol->FindDownload(url) : nullptr;
    } catch (...) {
        return nullptr;
    }
}
