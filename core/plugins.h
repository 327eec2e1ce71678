#pragma once

#include <QList>
#include <QString>

#include <functional>

class TPluginCore;
class TPluginDownload;
class TPluginProtocol;
class TSivanoCore;

// The plug-in host: loads every library of the program's Plugins/ folder
// once, at construction, keeps the plug-in objects and library handles in
// load order, and dispatches calls to all plug-ins or to the protocol
// plug-in of a scheme. Used on the user-interface thread only.
//
// Ownership: the host owns the plug-in objects and their libraries; at
// destruction every object is deleted before any library is unloaded.
// Downloads are owned as TPluginDownload describes.
class TPlugins
{
public:
    // Receives the host's log lines; detail lines only matter to the
    // detailed log.
    using LogHook = std::function<void(const QString &text, bool detail)>;

    // A host with no plug-ins (before the libraries are loaded).
    TPlugins();
    // Loads the libraries. Without a host interface nothing can be loaded
    // and the host stays empty.
    explicit TPlugins(TSivanoCore *core, LogHook log = LogHook());
    ~TPlugins();

    TPlugins(const TPlugins &) = delete;
    TPlugins &operator=(const TPlugins &) = delete;

    int Count() const { return int(m_items.size()); }
    // How many of them are protocol plug-ins, which make every transfer.
    int ProtocolCount() const;
    // The folder the libraries were looked for in.
    QString Folder() const { return m_folder; }
    // Null when index is out of range.
    TPluginCore *Items(int index) const;

    // Each plug-in's call is guarded: one that throws is logged and the
    // next plug-in is still called.
    void LoadOptions();
    void SaveOptions();
    // The settings were changed in the Preferences dialog.
    void OptionsChanged();
    void SetSkin(const QString &path);
    void SetLanguage(const QString &lang);
    void Idle();
    void SendMessage(const QString &message, const QString &value);

    // Not guarded: a failure reaches the caller.
    bool OpenUrl(const QString &url);
    void ProcessQueues();
    void StopAll();
    int GetActiveCount() const;
    int GetPendingCount() const;
    qint64 GetSpeed() const;
    int GetMaxConnections(const QString &protocol) const;

    // The download of that address held by the protocol plug-in of its
    // scheme; null when none serves it or anything fails.
    TPluginDownload *FindDownload(const QString &url) const;

    // The first protocol plug-in, in load order, that serves scheme (as
    // urlScheme gives it); null when none does.
    TPluginProtocol *protocolForScheme(const QString &scheme) const;
    // The plug-in at index when it is a protocol plug-in, else null.
    TPluginProtocol *protocolAt(int index) const;

    // Why a library file may not be loaded; empty when it may. Only regular
    // files owned by us or root and writable by nobody else are loaded.
    static QString refusalReason(const QString &path);

private:
    void loadFolder(const QString &folder);
    void loadLibrary(const QString &path);
    void log(const QString &text, bool detail = false) const;
    template<typename F>
    void forEachGuarded(const char *what, F &&call);
    template<typename F>
    void forEachProtocol(F &&call) const;

    TSivanoCore *m_core = nullptr;
    LogHook m_log;
    QString m_folder;
    QList<TPluginCore *> m_items;  // plug-in objects, in load order
    QList<void *> m_handles;       // the n-th object comes from the n-th library
};
