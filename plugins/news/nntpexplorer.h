#pragma once

#include "messagebody.h"
#include "spoolfile.h"

#include "plugins/explorer/explorerform.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>

#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSplitter;
class QTemporaryDir;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TPluginDownload;

namespace NewsRover {

class TBodyNotifier;
class TBodyView;
class TExplorerLog;
class TExNotifier;
class TMessageModel;
class TMsgsData;

// The news explorer window: the server and group tree at the left, the
// message tree of the open group with the message panel below it, and the
// filter band beside the general and menu tool bars.
//
// The headers of the open group come from a direct host download of the
// group's address (TExNotifier) and are kept in a spool file per group, so
// that a refresh only asks for newer ones. The message model holds the
// open group's state: the spool (Model->Spool), the messages and title
// rows, HighestIndex, TotalSize and FilterMask.
class TfoNntpExplorer : public TExplorerForm
{
    Q_OBJECT

public:
    explicit TfoNntpExplorer(QWidget *parent = nullptr);
    ~TfoNntpExplorer() override;

    // --- State of the open group -------------------------------------------
    QString GroupUrl;       // "news://" + server + "/" + group + "/", empty when none
    QString SpoolFileName;  // full name of the open group's spool file
    TMessageModel *Model = nullptr;
    qint32 HeadersLimit = 0;  // newest headers a refresh asks for; 0 all
    TExNotifier *HeaderNotifier = nullptr;
    TBodyNotifier *BodyNotifier = nullptr;
    // Attachments of the previewed message, in menu order.
    QList<TBodyFile> Attachments;

    QDateTime OldestDate() const;
    qint32 HighestIndex() const;
    const QStringList &LogLines() const;

    // --- Controls ----------------------------------------------------------
    QToolBar *ToolBar = nullptr;  // the general tool bar
    QToolBar *FilterBand = nullptr;
    QLabel *FilterLabel = nullptr;
    QLineEdit *FilterBox = nullptr;
    QToolButton *FilterButton = nullptr;  // carries the go glyph, opens the filter menu
    QSplitter *Splitter = nullptr;
    QSplitter *MessageSplitter = nullptr;
    QTreeWidget *NewsTree = nullptr;
    QTreeView *MsgTree = nullptr;
    QWidget *MessagePanel = nullptr;
    QLabel *FromLabel = nullptr;
    QLabel *FromValue = nullptr;
    QLabel *SubjectLabel = nullptr;
    QLabel *SubjectValue = nullptr;
    QToolButton *AttachButton = nullptr;
    QMenu *AttachMenu = nullptr;
    TBodyView *Body = nullptr;
    QLabel *StatusPanel = nullptr;  // first status panel
    QLabel *CountsPanel = nullptr;  // second: the counts
    QLabel *StatusText = nullptr;   // third: hints and log lines
    QProgressBar *ProgressBar = nullptr;
    TExplorerLog *Log = nullptr;  // the log lines and the log window

    // --- Actions and menus ---------------------------------------------------
    QAction *actGetGroup = nullptr;
    QAction *actDownSelection = nullptr;
    QAction *actSelectAll = nullptr;
    QAction *actSelectNone = nullptr;
    QAction *actSelectSelected = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actFullRefresh = nullptr;
    QAction *actPreview = nullptr;
    QAction *actAbort = nullptr;
    QAction *actLoadSpool = nullptr;
    QAction *actPurgeSpool = nullptr;
    QAction *actSelect = nullptr;
    QAction *actDelete = nullptr;
    QAction *actShowIncomplete = nullptr;
    QAction *actShowSmall = nullptr;
    QAction *actShowSingle = nullptr;
    QAction *actShowMulti = nullptr;
    QAction *actShowNew = nullptr;
    QAction *actShowAll = nullptr;
    QAction *actAllHeaders = nullptr;
    QAction *actHeaders10k = nullptr;
    QAction *actHeaders50k = nullptr;
    QAction *actHeaders100k = nullptr;
    QAction *actHeaders200k = nullptr;
    QAction *actHeadersCustom = nullptr;
    QAction *actHelp = nullptr;
    QMenu *mnuGroup = nullptr;
    QMenu *MsgMenu = nullptr;      // the message tree's context menu
    QMenu *NewsMenu = nullptr;     // the news tree's context menu (group nodes)
    QMenu *HeadersMenu = nullptr;  // "Headers" inside NewsMenu
    QMenu *FilterMenu = nullptr;
    QMenu *ColumnsMenu = nullptr;  // the message tree header's menu

    // --- Groups and the spool ------------------------------------------------
    // The group chooser; each chosen group becomes a node, nothing opens.
    void GetGroup();
    // Nodes for the server and group of a "news://" address, lower case,
    // merged with the nodes present ignoring case.
    void AddTreePath(const QString &Url);
    // The address of a group node; empty for a server node or none.
    static QString GroupAddress(const QTreeWidgetItem *node);
    QTreeWidgetItem *SelectedGroupNode() const;
    // Opens the selected group node (beep off a group).
    void SelectGroup();
    void OpenGroup(const QString &Url);
    // Reads the spool of Url (when it is another file than the open one)
    // and shows its headers.
    void LoadSpool(const QString &Url);
    // Writes Spool into SpoolFileName; failures are logged. quiet writes
    // without the progress window.
    void SaveSpool(bool quiet = false);
    void Refresh();
    void FullRefresh();
    void LoadSpoolOnly();
    void PurgeSpool();
    void DeleteNode();
    // Lets go of the header and body downloads.
    void Abort();
    // True while a spool is read or written.
    bool Busy() const { return m_busy > 0; }

    void AddHeader(const QString &Subject, const QString &Author, bool FromSpool, const QString &Url,
                   const QString &Id, const QString &Reference, qint32 Lines, qint64 Size, qint32 Index,
                   const QDateTime &Date);
    void PurgeBelow(qint32 Min);

    // What the header download reports (through TExNotifier).
    void HeaderProgress(qint64 position, qint64 max);
    void HeaderValue(TPluginDownload *job, const QString &name, const QString &value);
    // A header download that ends hides the progress, keeps the spool and
    // says how it ended; a failure opens the log.
    void HeaderStatus(quint8 status);
    void HeaderNotifierGone();
    // Shows a line of a download in the status bar and keeps it in the log;
    // a line marked as a failure's reason ("<") is remembered.
    void AddLogLine(const QString &text);
    // The log window, filled with the log lines.
    void ShowLog();

    // --- Preview -------------------------------------------------------------
    void Preview();
    void ShowMessageLabels(const QString &author, const QString &subject);
    void ShowBodyProgress(int percent);
    void BodyFailed();
    // Shows a message body and offers the files it carries.
    void ShowBody(const QByteArray &Stream);
    // Saves attachment index to fileName; false, with *error when given,
    // when it fails.
    bool SaveAttachment(int index, const QString &fileName, QString *error = nullptr);
    // Saves attachment index into the window's private temporary folder and,
    // after asking, opens it; executables and scripts are never opened.
    void OpenAttachment(int index);
    // A click on an attachment's menu item: Ctrl opens, otherwise a save box.
    void AttachmentClicked(int index, bool ctrl);
    void OpenLink(const QString &url);

    // --- Downloads and settings ----------------------------------------------
    void DownSelection();
    QString GetGroupFolder(const QString &SpoolName) const;
    void SetGroupFolder(const QString &SpoolName, const QString &Folder);
    // The header-count items: checks the one of HeadersLimit.
    void CheckHeadersItem();
    void AskCustomHeaders();

    void LoadSettings(XmlElement *root) override;
    void SaveSettings(XmlElement *root) override;
    // Horizontal and vertical lines between the message tree's cells.
    void SetGridLines(bool on) override;
    bool GridLines() const { return m_gridLines; }

protected:
    void ImagesChanged() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createMessagePanel();
    void newsNodeChanged(QTreeWidgetItem *node);
    // Step 1 of opening a group: the open spool saved, the group's read.
    void switchGroup(const QString &url);
    void setCaption();
    void showCounts();
    void startBusy();
    void endBusy();
    void applyFilterChecks();
    bool launch(const QString &target);
    QString text(const char *key) const;
    QString spoolFolder() const;

    // Whether the folder can take the downloads.
    bool folderWritable(const QString &folder) const;

    QString m_lastReason;  // what the running download last gave as its failure
    int m_busy = 0;
    bool m_closePending = false;
    bool m_gridLines = false;
    QString m_baseCaption;  // the translated caption without the group
    QString m_shownCaption; // what setCaption last gave
    std::unique_ptr<QTemporaryDir> m_attachmentFolder;
};

} // namespace NewsRover
