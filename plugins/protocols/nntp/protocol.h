#pragma once

#include "contract/downloadlistfile.h"
#include "contract/downloadtexts.h"
#include "contract/pluginprotocol.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QThread>

#include <exception>

class NntpWorker;
class NntpTransfer;
class TNntpDownload;
struct NntpRequest;

// The news protocol plug-in: serves "news" addresses. Transfers run in one
// worker thread; whatever they report reaches the downloads, and through
// them the host, on the user-interface thread.
class TNntpProtocol : public TPluginProtocol
{
public:
    explicit TNntpProtocol(TSivanoCore *core);
    ~TNntpProtocol() override;

    qint32 GetImageIndex(qint32 Index) override;
    QKeySequence GetShortCut(qint32 Index) override;
    TShortText GetName(qint32 Index) override;
    TShortText GetCaption(qint32 Index) override;
    TShortText GetHint(qint32 Index) override;
    void LoadOptions() override;
    void SaveOptions() override;
    void SetLanguage(const TShortText &Lang) override;
    void OptionsChanged() override;
    void Idle() override;
    void ShowAbout() override;
    void ShowOptions() override;
    void SetSkin(const TShortText &Path) override;
    TShortText SendMessage(const TShortText &Msg, const TShortText &Param) override;
    QObject *GetObject() override;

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

    // Used by the downloads.
    quint64 startTransfer(TNntpDownload *download, const NntpRequest &request);
    void stopTransfer(quint64 id);
    void forget(TNntpDownload *download);
    // Frees, once the event loop turns, a stopped download of no project:
    // stopping is how the user deletes one.
    void releaseLater(TNntpDownload *download);
    // Notes a listed download's start in the start record, so that a kill
    // before the next save of the list loses none.
    void recordStart(TNntpDownload *download);
    // A download ended well: when it is a part of a post and every part
    // of that post is done, nothing of the post may wait on disk any more.
    void partDone(TNntpDownload *download);
    const TDownloadTexts &texts() const { return m_texts; }
    // The folder where group lists are kept, created when missing.
    QString spoolFolder() const;
    // The parts of a post (NntpPostStore::PostId) that its group's last
    // overview did not hold.
    QList<int> absentParts(const QString &post) const { return m_absentParts.value(post); }

    // Posts with parts never posted that are remembered at most.
    static constexpr int MaxAbsentPosts = 100000;

    // Runs an entry point of the host's: nothing thrown crosses back to it;
    // a failure is logged and the fallback returned.
    template<typename Result, typename Work>
    Result guarded(const char *what, Result fallback, Work work)
    {
        try {
            return work();
        } catch (const std::exception &e) {
            logFailure(what, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            logFailure(what, QString());
        }
        return fallback;
    }
    void logFailure(const char *what, const QString &error);

private:
    void readSettings();
    void readList();
    void connectTransfer(NntpTransfer *transfer, quint64 id);
    TNntpDownload *downloadOf(quint64 transferId) const;

    QList<TNntpDownload *> m_downloads;
    QList<TNntpDownload *> m_released;
    TDownloadTexts m_texts;
    QHash<QString, QList<int>> m_absentParts;
    QHash<quint64, TNntpDownload *> m_byTransfer;
    quint64 m_lastTransfer = 0;
    int m_maxDownloads = 3;
    TDownloadListFile m_list{QStringLiteral("Downloads_Nntp.xml")};
    // Until the list is read, a save would write over it with nothing.
    bool m_listRead = false;
    QObject m_context;          // receives the worker's reports on this thread
    QThread m_thread;
    NntpWorker *m_worker = nullptr;
};
