#pragma once

#include "plugins/explorer/explorerfilesform.h"
#include "plugins/explorer/treeindex.h"

#include <QList>
#include <QStringList>

class QProgressBar;
class TPluginDownload;

namespace WebRover {

class TExNotifier;
class TExSizeNotifier;

// The web explorer window: loads a page as a direct host download kept in
// memory, shows the files its links name in the file list and every
// address in the folder tree, probes the files' sizes one after the other
// with one reused download, and queues the checked files as host downloads
// with the page as referer.
class TfoHttpExplorer : public TExplorerFilesForm
{
    Q_OBJECT

public:
    explicit TfoHttpExplorer(QWidget *parent = nullptr);
    ~TfoHttpExplorer() override;

    QString CurrentPage;            // the last page load started
    QStringList Visited;            // the back and forward list, oldest first
    QList<TLogPass> VisitedLogins;  // the login data of each Visited entry
    int VisitedIndex = -1;          // the current page in Visited
    TExNotifier *PageNotifier = nullptr;
    TExSizeNotifier *SizeNotifier = nullptr;
    TExplorerFileList *FileList = nullptr;  // the file list (FileView)

    QAction *actDownload = nullptr;  // loads the page
    QAction *actAddDownloads = nullptr;
    QAction *actBack = nullptr;
    QAction *actForward = nullptr;
    QAction *actAbort = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actUpLevel = nullptr;
    QMenu *BackMenu = nullptr;     // the pages before the current one
    QMenu *ForwardMenu = nullptr;  // the pages after it

    // Loads the page of the address box.
    void LoadPage();
    void OpenAddress() override { LoadPage(); }
    void PushHistory(const QString &Url);
    // Rows and tree nodes for the links of a loaded page; pageUrl is the
    // address the page came from, against which its links are resolved.
    void ParsePage(const QByteArray &Data, const QString &pageUrl);
    void AddTreePath(const QString &Url, bool Failed);
    void StopSizeProbe();
    // Lets go of the page load and the size probe.
    void Abort();

    void Back();
    void Forward();
    // Goes to an entry of Visited with its login data (the drop-down
    // lists).
    void GoToVisited(int index);
    void UpdateHistoryActions();
    void Refresh();
    void UpLevel();
    void DownloadChecked();
    // A file row: queued as a download, or loaded as a page.
    void OpenRow(int row, bool asPage);
    void OpenTreeNode(QTreeWidgetItem *node);
    // True when a dropped address names a page the explorer can load.
    static bool IsPageAddress(const QString &address);

    // What the page load and the size probe report.
    void PageSize(qint64 size);
    void PageProgress(qint64 position, qint64 max);
    void PageStatus(TPluginDownload *job, quint8 status);
    void PageLog(const QString &text);
    void ProbeSize(const QString &url, qint64 size);
    void ProbeDone(TExSizeNotifier *probe);

    // Addresses of one page whose sizes are probed.
    static constexpr int MaxProbedFiles = 200;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void setProgress(qint64 position, qint64 max);
    void fillVisitedMenu(QMenu *menu, bool before);
    void loadAddress(const QString &address);
    // Queues a file whose readable name is not the host's reading of its
    // address, under that name; false, with nothing queued, for any other.
    bool queueNamed(const QString &address);

public:
    // The name a file row shows and is saved under.
    static QString shownName(const QString &address);

private:

    TTreeIndex m_treeIndex;
    QString m_pageUrl;        // the address the shown page came from
    int m_progressShift = 0;  // sizes past an int's range are shown scaled
};

} // namespace WebRover
