#pragma once

#include "plugins/explorer/explorerfilelist.h"
#include "plugins/explorer/explorerform.h"
#include "plugins/explorer/favoritesmenu.h"
#include "plugins/explorer/kitnamespace.h"
#include "plugins/explorer/logpass.h"
#include "plugins/explorer/sitekind.h"
#include "plugins/explorer/typeicons.h"

#include <optional>

class QLabel;
class QProgressBar;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace SIVANO_EXPLORER_NS {

class TExplorerLog;

// The window shape of the FTP and web explorers: a general tool bar and an
// address band beside the menu tool bar, the folder tree at the left and
// the multi-view file list. Its settings add "Columns" (the file list's
// column layout) to those of every explorer window.
//
// It also holds what the two explorers share: the login data of the
// address being explored, the check, view, favourites, connect and help
// actions, the Favorites menu with its preset sites, the favourites and
// connect dialogs, the address history with its login data, the status
// text with the hints and the log.
class TExplorerFilesForm : public TExplorerForm
{
    Q_OBJECT

public:
    // columns: the file list's captions; sizeColumn sorts by byte size.
    TExplorerFilesForm(const QStringList &columns, int sizeColumn, const QString &addressHint, const TSiteKind &kind,
                       QWidget *parent = nullptr);
    ~TExplorerFilesForm() override;

    const TSiteKind &Kind() const { return m_kind; }

    QToolBar *ToolBar = nullptr;  // the general tool bar
    QComboBox *PathBox = nullptr;
    QToolButton *GoButton = nullptr;
    QSplitter *Splitter = nullptr;
    QTreeWidget *DirTree = nullptr;
    TExplorerFileList *FileView = nullptr;
    QLabel *StatusText = nullptr;   // status, hints and log lines
    QProgressBar *ProgressBar = nullptr;  // in the first status panel, while a load runs
    TExplorerLog *Log = nullptr;    // the log lines and the log window
    TTypeIcons TypeIcons;           // the file list's type names and icons

    // The login data of the listings, pages and downloads, and the address
    // (or host text) they were given for. The web explorer keeps the
    // default port.
    QString Host;
    QString Login;
    QString Password;
    qint32 Port = DefaultFtpPort;

    QAction *actView = nullptr;  // steps the file list's view style
    QAction *actConnect = nullptr;
    QAction *actSelectAll = nullptr;
    QAction *actSelectNone = nullptr;
    QAction *actCheckSelected = nullptr;
    QAction *actDetailled = nullptr;
    QAction *actLargeIcons = nullptr;
    QAction *actSmallIcons = nullptr;
    QAction *actList = nullptr;
    QAction *actFavoritesAdd = nullptr;
    QAction *actFavoritesOrg = nullptr;
    QAction *actHelp = nullptr;
    QMenu *mnuNavigate = nullptr;
    QMenu *mnuFavorites = nullptr;
    QMenu *FileMenu = nullptr;  // the file list's context menu
    QMenu *ViewMenu = nullptr;  // the view button's drop-down

    // Lists or loads the address of the address box.
    virtual void OpenAddress() = 0;

    // The connect dialog; after OK the address box and Host take the host
    // text, the login data the boxes, and the address is opened.
    void Connect();
    void AddFavorite();
    void OrganizeFavorites();
    // Rebuilds the user's favourites after the fixed items of the menu.
    void FillFavoritesMenu();
    // A favourite or preset site: the address box takes its address, a
    // favourite's login data become the window's, and it is opened.
    void ChooseSite(QAction *site);
    // A history item of the address box: its login data become the
    // window's.
    void ChooseHistory(int index);

    bool HasLoginData() const { return Port != DefaultFtpPort || !Login.isEmpty() || !Password.isEmpty(); }
    TLogPass CurrentLogPass() const { return TLogPass{Port, Login, Password, Host}; }
    void ApplyLogPass(const TLogPass &pass);
    // Forgets the login data unless they belong to address.
    void KeepLoginFor(const QString &address);
    // Shows address in the address box and the caption. False, with a beep
    // and a status text, when a short text cannot carry it whole (a cut
    // address would name another place) or no host interface is set.
    bool ShowAddress(const QString &address);
    // Appends address to the history unless it is there (in any case),
    // with the login data when they are set or always is.
    void AddToHistory(const QString &address, bool always);
    // Queues the checked files with the host and unchecks them: the login
    // lines (the port too, for FTP) and shared go before the files of the
    // login's own server, shared alone before the others. action is
    // disabled meanwhile.
    void QueueChecked(QAction *action, const QStringList &shared);
    // Queues one file: with the login data (paused first, so the first
    // start pass has them) on the login's own server, else plainly.
    void DownloadFile(const QString &address);

    // Folder-tree node images (in the folder strip).
    static int NodeImage(const QTreeWidgetItem *node);
    void SetNodeImage(QTreeWidgetItem *node, int image);
    // Login data on a tree node; none when it carries none.
    static std::optional<TLogPass> NodeLogPass(const QTreeWidgetItem *node);
    static void SetNodeLogPass(QTreeWidgetItem *node, const TLogPass &pass);

    void LoadSettings(XmlElement *root) override;
    void SaveSettings(XmlElement *root) override;
    void SetGridLines(bool on) override { FileView->SetGridLines(on); }

    // History items written on saving.
    static constexpr int HistoryLimit = 21;

protected:
    // The preset sites in the Favorites menu, between two separators.
    void AddPresetMenus(const TPresetSite *sites, int count);
    // The assistant script of F1.
    void SetHelpScript(const QString &script) { m_helpScript = script; }
    QString Text(const char *key) const;
    void SetStatusText(const QString &text);
    // A load starts: the bar shows it busy until a size is known.
    void LoadStarted();
    // A download line for the status bar and the log; a line marked as a
    // failure's reason ("<") is kept for LoadEnded.
    void LoadLine(const QString &text);
    // The load ended with status: the bar goes, and a failure or a stop
    // says so with its reason.
    void LoadEnded(quint8 status, const QString &address);
    // The load was let go of by the user; false when none ran.
    void LoadStopped(bool running);
    void ImagesChanged() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createSharedActions();

    TSiteKind m_kind;
    QString m_lastReason;  // the running load's last failure reason
    QString m_helpScript;
    int m_fixedFavorites = 0;  // items of the Favorites menu before the user's
};

} // namespace SIVANO_EXPLORER_NS
