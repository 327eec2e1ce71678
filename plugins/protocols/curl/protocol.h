#pragma once

#include "contract/downloadlistfile.h"
#include "contract/downloadtexts.h"
#include "contract/pluginprotocol.h"
#include "contract/sivanocore.h"
#include "engine.h"
#include "queue.h"

#include <QElapsedTimer>
#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>

class QXmlStreamReader;
class TSProject;

class TCurlDownload;

// What tells the HTTP plug-in from the FTP plug-in.
struct CurlProtocolTraits
{
    QStringList schemes;     // lower case
    quint8 kind = 0;         // TDownloadKind of its downloads
    QString section;         // settings section: "DownHttp", "DownFtp"
    QString proxyList;       // child of "Proxies": "Http", "Ftp"
    QString logTag;          // "HTTP ", "FTP "
    QString exceptionTag;    // "HTTPEX: ", "FTPEX: "
    QString title;
    QString listFile;        // the saved downloads, in the program folder
};

// A protocol plug-in on the libcurl engine: it owns its downloads (but those
// a project holds), starts them within its connection limit and reads its
// settings from the host each time a transfer starts.
class TCurlProtocol : public TPluginProtocol
{
public:
    TCurlProtocol(TSivanoCore *core, const CurlProtocolTraits &traits);
    ~TCurlProtocol() override;

    const CurlProtocolTraits &traits() const { return m_traits; }
    const TDownloadTexts &texts() const { return m_texts; }
    CurlEngine &engine() { return m_engine; }

    // Reads one setting of the plug-in's section.
    qint64 settingInt(const QString &name, qint64 fallback);
    bool settingBool(const QString &name, bool fallback);
    QString settingText(const QString &name, const QString &fallback);
    void log(const QString &text, bool detail = false);
    void logException(const QString &text);

    // Called by downloads.
    void downloadDestroyed(TCurlDownload *download);
    // Every change of a download's Status passes here, so that counting and
    // scheduling never walk the whole list.
    void statusChanged(TCurlDownload *download, quint8 from, quint8 to);
    // A download turns into a background check of the program's own, or
    // back: its place in the counts follows.
    void setBackground(TCurlDownload *download, bool background);
    // A download took (newPath) or gave up (oldPath) a file as its own;
    // paths are clean.
    void ownedFileChanged(TCurlDownload *download, const QString &oldPath, const QString &newPath);
    void queueLater();
    // Sets the engine's speed limit from the settings: "LimitSpeed" on with
    // a "MaxSpeed" above 0 KB/s; anything else is no limit.
    void applySpeedLimit();
    // Frees, once the event loop turns, a download that ended and that its
    // project let go of, or one the user deleted (listed: it is in the saved
    // list, which is written again once it is gone).
    void releaseLater(TCurlDownload *download, bool listed = false);
    // A download of the list is about to start with the file it has just
    // claimed: its state goes at the end of the list's start record (one
    // short append, not the whole list), before any byte of the transfer
    // can reach the disk. A kill before the next write of the list leaves
    // the claim there, so that the next start knows whose file it is.
    void recordStart(TCurlDownload *download);
    // Let go of by its project or deleted, and freed once the event loop
    // turns: a list written meanwhile leaves it out, so that a crash before
    // the next write never brings it back as one of the user's.
    bool leaving(const TCurlDownload *download) const;
    // folder with its links resolved, looked up for every link a page names:
    // worked out again when another folder is asked or a second has passed.
    QString resolvedFolder(const QString &folder);
    // Whether a download of the list other than asking owns the file path.
    bool fileInUse(const QString &path, const TCurlDownload *asking) const;
    // A project's "wait=" spaces the starts of its downloads that many
    // milliseconds apart: how long the one starting now waits for its turn.
    // Without a project the download waits that long itself.
    int spacedStartDelay(const TSProject *project, int waitMs);

    // TPluginCore
    qint32 GetImageIndex(qint32) override { return -1; }
    QKeySequence GetShortCut(qint32) override { return {}; }
    TShortText GetName(qint32) override { return {}; }
    TShortText GetCaption(qint32) override { return {}; }
    TShortText GetHint(qint32) override { return {}; }
    // The plug-in's own downloads (not those of projects, nor the direct
    // ones of other plug-ins) are kept across a restart.
    void LoadOptions() override;
    void SaveOptions() override;
    void SetLanguage(const TShortText &Lang) override;
    void OptionsChanged() override { applySpeedLimit(); }
    void Idle() override {}
    void ShowAbout() override {}
    void ShowOptions() override {}
    void SetSkin(const TShortText &) override {}
    TShortText SendMessage(const TShortText &, const TShortText &) override { return {}; }
    QObject *GetObject() override { return nullptr; }

    // TPluginProtocol
    qint32 GetMaxConnections() override;
    QString GetProtocol(qint32 Index) override;
    qint32 GetActiveCount() override;
    qint32 GetPendingCount() override;
    qint64 GetTotalSpeed() override;
    TPluginDownload *GetDownload(qint32 Index) override;
    void ProcessQueue() override;
    void StopAll() override;
    TPluginDownload *CreateDownload(const QString &Url) override;
    TPluginDownload *FindDownload(const QString &Url) override;

private:
    // One "Download" element of the list or the start record, read into
    // loaded (not yet handed to the host). A recorded start replaces the
    // state the list holds of that download, keeping its place. False when
    // the element made no download.
    bool readListRow(QXmlStreamReader &reader, bool fromStarts, QList<TCurlDownload *> &loaded);
    // The download of loaded that a recorded start of download stands for:
    // same address and same file, or same address and no file yet.
    TCurlDownload *recordedEarlier(const TCurlDownload *download, const QList<TCurlDownload *> &loaded) const;
    void freeReleased();
    // Writes the list when downloads of it filling their files part by part
    // received more since it was last written this way, at most every few
    // seconds.
    void keepPartMaps();
    // The list written whole. synced: flushed to the disk before it takes
    // the list's name; otherwise renamed into place at once.
    void saveList(bool synced);

    CurlProtocolTraits m_traits;
    // The saved list and, beside it, the record of starts since it was
    // last written.
    TDownloadListFile m_list;
    TDownloadTexts m_texts;
    CurlEngine m_engine;
    QList<TCurlDownload *> m_downloads;
    QList<TCurlDownload *> m_released;
    // A released download was in the saved list.
    bool m_listChanged = false;
    // LoadOptions has read the list: starts are recorded from then on, as
    // the host writes the list only once it was read.
    bool m_listRead = false;
    // The waiting downloads, in the order they start.
    CurlQueue<TCurlDownload> m_queue;
    // How many downloads there are of each status.
    std::array<qint32, 6> m_statusCount{};
    quint64 m_nextOrder = 0;
    // The files downloads own, by clean path.
    QMultiHash<QString, TCurlDownload *> m_ownedFiles;
    bool m_processing = false;
    bool m_queuePending = false;
    QString m_resolvedFor;
    QString m_resolved;
    QElapsedTimer m_resolvedAt;
    // When each project's next download may start, on m_startClock.
    QHash<const TSProject *, qint64> m_projectStarts;
    QElapsedTimer m_startClock;
    // Timers of the plug-in die with it.
    QObject m_timers;
    // While transfers run, the speed limit is read again every second: the
    // menus, the scheduler and the browser side change it without telling
    // the plug-in.
    QTimer *m_speedTimer = nullptr;
    // When keepPartMaps last wrote the list, and what those downloads had
    // received then.
    QElapsedTimer m_mapSaved;
    qint64 m_mapReceived = -1;
};
