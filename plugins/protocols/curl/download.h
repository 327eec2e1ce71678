#pragma once

#include "contract/downloadproperties.h"
#include "contract/plugindownload.h"
#include "engine.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QXmlStreamReader;
class QXmlStreamWriter;
class TCurlProtocol;
class TDownloadTexts;

// One download of a libcurl protocol plug-in. Its transfer runs in the
// engine's worker; every callback reaches the notifier on the thread the
// download was made on (the user-interface thread).
class TCurlDownload : public TPluginDownload
{
public:
    TCurlDownload(TCurlProtocol *plugin, const QString &url);

    // TPluginDownload
    QString GetTimeLeft() override;
    QString GetName() override;
    qint32 GetProgress() override;
    qint64 GetSpeed() override;
    qint32 GetThreadCount() override;
    qint32 GetDuration() override;
    qint32 GetSecondsLeft() override;
    void SetSavePath(const QString &Path) override;
    void SetUser(const QString &User) override;
    void SetPassword(const QString &Password) override;
    void SetFileName(const QString &FileName) override;
    void SetStatus(quint8 Status) override;
    void SetUrl(const QString &Url) override;
    void ShowProperties() override;
    void SetNotifier(TNotifier *Notifier) override;
    void SetValue(const QString &Name, const QString &Value) override;
    QString GetValue(const QString &Name) override;
    void LoadState(const QByteArray &State) override;
    QByteArray SaveState() override;
    QString GetLocalName(const QString &Url) override;
    // The local file for url under folder: the site's layout (host, then
    // each folder) for a project's files, else the address's file name.
    // Empty when the name is refused or would leave folder. resolvedFolder,
    // when given, is folder with its links already resolved.
    static QString localNameIn(const QString &folder, const QString &url, bool siteLayout,
                               const QString &resolvedFolder = QString());

    TNotifier *notifier() const { return m_notifier; }
    // The "Download" element; withSettings adds what the plug-in's own list
    // of downloads keeps across a restart (folder, login, priority, values).
    // status, when given, is written instead of the download's own: the one
    // it is about to take.
    void writeState(QXmlStreamWriter &writer, bool withSettings, int status = -1);
    // Reads the element the reader stands on; false when it is refused.
    bool readState(QXmlStreamReader &reader);
    // The plug-in is going away: no call reaches it any more.
    void detachPlugin() { m_plugin = nullptr; }
    bool isListing() const;
    // Kept in the plug-in's saved list: a download of no project, not a
    // direct one and not kept in memory.
    bool listed() const { return !Project && Mode != 5 && !KeepInMemory; }
    // Running and filling its file in place, part by part, so that its map
    // of missing parts moves as data arrives.
    bool fillingInPlace() const;
    // A check of the program's own (value "background"): one try, outside
    // the plug-in's connections and counts.
    bool background() const { return m_background; }
    // Inside one of its own notifier calls: it must not be freed now.
    bool busy() const { return m_callDepth > 0; }
    // Whether FileName is this download's own file.
    bool ownsFile() const { return m_ownsFile; }
    const QString &ownedPath() const { return m_ownedPath; }
    // Its place in the plug-in's list: later downloads have larger numbers.
    quint64 order() const { return m_order; }
    void setOrder(quint64 order) { m_order = order; }

protected:
    ~TCurlDownload() override;

    friend class TCurlProtocol;

private:
    void begin();
    void halt();
    void changeStatus(quint8 status);
    // Sets Status and tells the plug-in; no notifier call.
    void storeStatus(quint8 status);
    // Tells the plug-in which file is now this download's own.
    void updateOwnedFile();
    CurlRequest makeRequest();
    // The file a new transfer may write: path, or a free name beside it
    // when the file belongs to someone else.
    QString claimFile(const QString &path);
    void resolveProxy(CurlRequest &request);
    void connectTransfer();
    // error is the failure's detail in English, for the log; detail is
    // the same in the plug-in's language, for the reason a person reads.
    void finish(CurlOutcome outcome, const QString &error, const QByteArray &content, CurlFailure failure,
                const QString &detail);
    // The plug-in's texts, in English once it is gone.
    const TDownloadTexts &texts() const;
    // The reason a person reads for a failure of that kind.
    QString failureText(CurlFailure failure, const QString &detail) const;
    // Keeps a line for the details panel and hands it to the notifier;
    // false when the download was freed meanwhile.
    bool report(const QString &line);
    // A failure or refusal: its reason, marked, as the last status line,
    // kept with the download's values.
    bool reportFailure(const QString &reason);
    void reportListing(const QByteArray &listing);
    // Runs a notifier call; false when the download was freed meanwhile.
    bool notify(const std::function<void(TNotifier *)> &call);
    void log(const QString &text, bool detail = false);
    // What the properties window shows of the download now.
    TDownloadFacts facts();
    // The changes made in the properties window.
    void applyFacts(const TDownloadFacts &edited);
    // A per-download value in place of the plug-in's setting.
    qint64 ownOrSetting(const QString &value, const QString &setting, qint64 fallback) const;

    TCurlProtocol *m_plugin;
    TNotifier *m_notifier = nullptr;
    CurlTransfer *m_transfer = nullptr;
    QString m_savePath;
    QMap<QString, QString> m_values;   // names in lower case
    QStringList m_cookies;
    QStringList m_mirrors;
    // The lines the details panel asks for as "status=0", "status=1", ...:
    // what the download reported, oldest first; a failure's reason begins
    // with "<".
    QStringList m_statusLines;
    // Resume state: parts still missing from the local file.
    QList<CurlRange> m_missing;
    qint64 m_knownSize = -1;
    // FileName is this download's own file: it started writing it, or its
    // stored state named it.
    bool m_ownsFile = false;
    bool m_background = false;
    // The clean path the plug-in has on record as this download's file.
    QString m_ownedPath;
    quint64 m_order = 0;
    QElapsedTimer m_clock;
    qint64 m_elapsedBefore = 0;
    int m_callDepth = 0;
    // Telling its project that it ended (the project may let it go).
    bool m_endingInProject = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QPointer<TfoDownloadProperties> m_properties;
};
