#pragma once

#include "contract/records.h"
#include "core/engine/projectfailures.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;
class TPluginDownload;
class TProjectJournal;
class TSHandler;
class TSHistory;
class TSHistoryItem;
class TSQueue;
class TSQueueItem;
class TStartPoints;
class XmlElement;

// Project states.
enum TProjectStatus : quint8 {
    psWaiting = 1,
    psRunning = 2,
    psPaused = 4,
    psCompleted = 5,
    psStopped = 6,
    psUnknown = 255,  // a file without a status: the project waits to be told
};

// A unit of unattended work: a web site to grab, FTP folders to walk or news
// groups to fetch. Holds the limits and filters, the counters and status, the
// start points, the queue, the project's own history, the content handlers
// and the live downloads, and keeps all of it in a project file of its own.
// The kinds (TPWeb, TPFtp, TPNntp) add their own fields.
class TSProject : public QObject
{
    Q_OBJECT

public:
    TSProject();
    ~TSProject() override;

    qint64 MaxSize = 0;       // bytes received by the whole project; 0: none
    qint64 MaxFileSize = 0;   // files of this many bytes or more are refused; 0: none
    qint32 MaxFiles = 0;      // finished files; 0: none
    qint64 CurrentSize = 0;
    qint64 MinFileSize = 0;   // files of at most this many bytes are refused; 0: none
    QString SavePath;
    QString Name;
    // The login is kept as typed: the project file format stores it so.
    QString Username;
    QString Password;
    // Remote date limits as day counts; below day 1000 counts as unset.
    TDateTime MinDate = 0;
    TDateTime MaxDate = 0;
    QStringList DenyFormats;    // extensions with their dot
    QStringList AcceptFormats;
    qint32 CurrentFiles = 0;    // done, refused or failed
    quint8 Priority = 0;
    // Live downloads, owned: freed with the project, or taken out when done.
    QList<TPluginDownload *> Downloads;
    QString File;               // full path of the project file
    qint32 ActiveCount = 0;
    qint32 TotalFiles = 0;      // addresses queued so far
    std::unique_ptr<TStartPoints> StartPoints;
    quint8 Status = psWaiting;
    // Off: a file is analysed and deleted, and only pages are fetched.
    bool SaveFiles = false;
    std::unique_ptr<TSHistory> History;
    qint32 Id = 0;
    std::unique_ptr<TSQueue> Queue;
    quint8 Requeue = 0;         // 1: search for updates, 2: retry broken links
    bool ChangeGuard = false;
    QDateTime LastSave;

    // "Web", "Ftp" or "Nntp"; empty for the base.
    virtual QString TypeName() const { return QString(); }

    qint32 GetWaitingCount() const;
    // Percent done, 0..100.
    virtual qint32 GetProgress() const;
    qint64 GetSpeed() const;
    virtual void SetPriority(quint8 priority);
    virtual bool CheckDate(TDateTime date) const;
    // ext with its dot.
    virtual bool AcceptExtension(const QString &ext) const;
    virtual bool CheckSize(qint64 size) const;
    virtual void AddBytes(qint64 count);
    // Called after a download was made for the project.
    virtual void DownloadAdded(TPluginDownload *download);
    // A named value reported by one of the project's downloads.
    virtual void SetValue(TPluginDownload *download, const QString &name, const QString &value);
    // One scheduling pass: re-queues the history when asked to, queues new
    // start points and turns queued addresses into downloads within the
    // free connections and the project's limits.
    virtual void Execute();
    // Starts queued items of one protocol ("http", "ftp" or "news").
    void StartQueued(const QString &protocol);
    // A finished download's content: the handlers, the histories, the
    // unsaved file and the autosave.
    virtual void Analyse(TPluginDownload *download, QIODevice *content);
    // Keeps ActiveCount and the running/waiting switch; a download that
    // ended is counted through DownloadTerminated.
    virtual void DownloadStatusChanged(TPluginDownload *download, quint8 oldStatus, quint8 newStatus);
    // Counts a download that ended, keeps the project history, takes it out
    // of Downloads and completes the project when its limits are reached or
    // nothing is left to do.
    virtual void DownloadTerminated(TPluginDownload *download);
    // The status machine: waiting, paused, completed, stopped.
    virtual void SetStatus(quint8 status);
    // Stops every live download, frees it and empties the list.
    void DropDownloads();

    // Reads the project element; false when it is not a readable project.
    // Every required element is checked before any download is made.
    virtual bool LoadFromXml(const XmlElement *element);
    // The two halves of LoadFromXml: everything but the downloads, so that
    // a file can be checked before anything is made of it, and then the
    // downloads the element lists.
    bool ReadFromXml(const XmlElement *element);
    void LoadDownloads(const XmlElement *element);
    virtual void SaveToXml(XmlElement *element) const;
    // Writes the project file (mode 0600: it holds the login); an empty
    // name means File. False with error set when the file cannot be written.
    bool SaveToFile(const QString &fileName = QString(), QString *error = nullptr);

    // Handlers, kept by class name in the order they were added.
    TSHandler *AddLinksHandler();
    TSHandler *AddEmailHandler();
    TSHandler *AddNewsLinksHandler();
    TSHandler *AddFilesHandler();
    TSHandler *FindHandler(const QString &className) const;
    int HandlerCount() const { return int(m_handlers.size()); }
    TSHandler *HandlerAt(int index) const;

    // A download of this run that failed, and why.
    using FailedFile = TProjectFailures::Entry;
    // How many of this run's downloads failed, and the first of them. A
    // run goes on across a restart: the failures the project file's history
    // holds, with their reasons, are listed again when it is read.
    qint32 FailedCount() const { return m_failures.Count(); }
    const QList<FailedFile> &FailedFiles() const { return m_failures.List(); }

    // Tells the controller the project changed, unless ChangeGuard is set.
    void Changed();
    // An analysis that lets events run while it waits holds the project, so
    // that a stop meanwhile does not free it under that analysis: the
    // controller's delete spool keeps a held project until it is released.
    void HoldForAnalysis() { ++m_analyses; }
    void ReleaseFromAnalysis() { --m_analyses; }
    bool Analysing() const { return m_analyses > 0; }
    // Writes the project file when more whole minutes than the setting
    // ProjectAutoSave have passed since LastSave; the controller calls it
    // every second. Not while an analysis is under way: the file is written
    // at its end.
    void AutoSave()
    {
        if (!Analysing())
            autoSave();
    }
    // Reads what the project's journal recorded after its file was last
    // written whole (files finished, links queued) over what the file
    // holds; lines that do not read are passed over. LoadFromFile and the
    // projects list do it for the journal beside File, before the
    // downloads are made.
    void ReplayJournal(QIODevice *device);
    // Whether a journal was found beside File when the project was read:
    // the program ended without writing the project whole.
    bool JournalFound() const { return m_journalFound; }

    // Removes the empty folders below and including folder. Symbolic links
    // are never followed nor removed; nothing outside SavePath, and neither
    // the home folder nor "/", is ever removed. Errors are ignored.
    void RemoveEmptyFolders(const QString &folder);

    // A project of that kind ("Web", "Ftp", "Nntp", any case); null for
    // another type.
    static std::unique_ptr<TSProject> Create(const QString &type);
    // Opens a project file: the kind its root's "Type" names, read whole.
    // Null with error set when the file is not a readable project.
    static std::unique_ptr<TSProject> LoadFromFile(const QString &fileName, QString *error = nullptr);

protected:
    // The kinds read their own elements here, after the base succeeded and
    // before any download is made.
    virtual bool LoadKindFromXml(const XmlElement *element);

    // Hooks of the scheduling pass and the status machine; the kinds fill
    // them in.
    // Queues the start points not yet queued; web and FTP projects do.
    virtual void QueueStartPoints();
    // Whether a start address is new to the project (the link rule).
    virtual bool AddStartLink(const QString &url);
    // The protocols the pass starts, in order.
    virtual QStringList ExecuteProtocols() const;
    // False when the queued item must be dropped unfetched.
    virtual bool AllowQueued(TSQueueItem *item);
    // Value lines the kind adds for a download of that protocol.
    virtual QStringList ProtocolValues(const QString &protocol) const;
    // Whether the handlers see this download's content.
    virtual bool AnalyseContent(TPluginDownload *download) const;
    // Whether finished downloads go to the project history and, with
    // SaveFiles on, to the global one.
    virtual bool KeepsHistory() const;
    // Runs when the project is about to complete; false when the kind
    // keeps it going instead.
    virtual bool Completing();
    // Whether the project keeps a journal between two whole writes of its
    // file; the web project does.
    virtual bool KeepsJournal() const;
    // Takes one journal record the base does not know; false when the kind
    // does not know it either.
    virtual bool ReplayRecord(const XmlElement &record);

    // The journal, when the project keeps one and has a file: null otherwise.
    TProjectJournal *journal();
    // Records a queued item; first: it went to the front of the queue.
    void journalQueued(const TSQueueItem &item, bool first);

    // Sets up a download made for this project, as the pass and the
    // project file's "Downloads" do.
    void setupDownload(TPluginDownload *download, TDateTime minDate);
    // Writes the project file and reports a failure; the project goes on.
    void saveReporting();
    // The sound and the end dialog of a completed web, FTP or news project.
    void announceCompletion();

private:
    TSHandler *addHandler(const QString &className);
    bool loadHandlers(const XmlElement *element);
    void saveDownloads(XmlElement *element) const;
    void requeueHistory(quint8 mode);
    // Fails the queued items that none of the pass's protocols takes or
    // whose scheme no plug-in serves, then sees whether the project ended.
    void failUnrunnable(const QStringList &protocols);
    // Counts a queued item that never became a download as failed, with
    // the reason in the log, on the status line and in the project history.
    void failQueued(const TSQueueItem &item, const QString &reason);
    // Counts and lists one failed download of this run.
    void noteFailure(const QString &url, const QString &reason);
    // Lists again the failures the loaded history holds.
    void failuresFromHistory();
    void forgetFailures();
    // Completes the project when its limits are reached or nothing is left.
    void checkEnd();
    void setDownloadsStatus(quint8 command);
    void deleteUnsavedFile(TPluginDownload *download) const;
    void autoSave();
    void close();
    // Reads the journal beside File, when there is one.
    void replayJournalFile();
    void replayRecord(const XmlElement &record);
    // Records a finished download, or a queued item that failed, with the
    // counters as they stand after it.
    void journalDone(const QString &url, const TSHistoryItem *entry);

    // Set while SaveToFile builds the tree: the history, the queue and the
    // handlers' harvests are empty stand-ins there, written item by item in
    // their place, so that a long list is never held a second time.
    struct ListStandIns;
    mutable ListStandIns *m_standIns = nullptr;

    std::vector<std::unique_ptr<TSHandler>> m_handlers;
    int m_analyses = 0;
    // Downloads of this run that failed, for the report at completion.
    TProjectFailures m_failures;
    // An item failed since the last end check.
    bool m_endCheckDue = false;

    std::unique_ptr<TProjectJournal> m_journal;
    // The File the journal was set up for.
    QString m_journalFile;
    bool m_replaying = false;
    bool m_journalFound = false;
    // Addresses the journal calls finished: the file's downloads of them
    // are not made again.
    QSet<QString> m_journalDone;
};
