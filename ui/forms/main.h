#pragma once

#include "ui/forms/mainactions.h"
#include "ui/forms/mainlists.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <initializer_list>

class PageView;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QSplitter;
class QStackedWidget;
class QToolBar;
class TDownloadViews;
class TFEGXOutlookBar;
class TImageList;
class TLanguageMenu;
class TListExchange;
class TMainListPages;
class TMainPages;
class TMainPaste;
class TMainStatus;
class TPluginMenus;
class TSHistoryItem;
class TSProject;

// The program's main window: tool bars, the navigation bar on the left, one
// view at a time (a download list, the projects list, a history list or the
// page browser) with the details panel under the download lists, and the
// status bar.
//
// Building it only lays the window out; FormCreate then runs the program's
// start-up through it. Other parts of the window hook in here:
// - commands: every action is a child QAction made by the action list
//   (TMainActions) and reached by its id (Action()); menus, tool bars and
//   the navigation bar show those actions;
// - menus: Menu() by name ("mnuFile", "mnuTools", "mnuRecentProjects", ...);
// - lists: Page() gives each page's widget (a vertical layout without
//   margins) and Lists() the set whose column layouts and grid lines the
//   window keeps; a list placed before FormCreate gets its stored layout;
// - controller events arrive as the signals below.
class TfoMain : public QMainWindow
{
    Q_OBJECT

public:
    // The pages of Pages, in their order.
    enum TPage { HttpSheet, HistorySheet, ProjectsSheet, NewsSheet, FtpSheet, NewsgroupSheet, AllSheet, MiscSheet,
                 PageCount };
    // The groups of the navigation bar.
    enum TBarGroup { grpMain, grpDownloads, grpHistory, grpHelp };

    explicit TfoMain(QWidget *parent = nullptr);
    ~TfoMain() override;

    // The window's creation steps: settings, column layouts, language,
    // bounds, bar and panel sizes, tool bars, options, the command line
    // (arguments without the program name), first-launch hint, projects and
    // the start pass, update check, the stored view.
    void FormCreate(const QStringList &arguments = {});

    // Hook points.
    QAction *Action(TActionId id) const { return m_actionList->Action(id); }
    TMainActions *ActionList() const { return m_actionList; }
    QMenu *Menu(const QString &name) const;
    QToolBar *ToolBar(const QString &name) const;
    QWidget *Page(TPage page) const;
    QStackedWidget *Pages() const { return m_pages; }
    TFEGXOutlookBar *OutlookBar() const { return m_bar; }
    PageView *NewsBrowser() const { return m_newsBrowser; }
    TMainPages *MainPages() const { return m_mainPages; }
    TMainStatus *MainStatus() const { return m_status; }
    // Paste, Quick Download, drops and the lists' address commands.
    TMainPaste *Paste() const { return m_paste; }
    // The tray icon's menu.
    QMenu *TrayPopup() const { return m_trayPopup; }
    TDownloadViews *DownloadViews() const { return m_downloads; }
    TMainLists &Lists() { return m_lists; }
    TImageList *ButtonImages() const { return m_buttonImages; }
    TImageList *LargeButtonImages() const { return m_largeButtonImages; }
    TImageList *StateImages() const { return m_stateImages; }
    QMenu *NewDropDown() const { return m_newDropDown; }
    // The tool plug-ins' submenus and View > Language.
    TPluginMenus *PluginMenus() const { return m_pluginMenus; }
    TLanguageMenu *LanguageMenu() const { return m_languageMenu; }
    // The Import and Export commands.
    TListExchange *Exchange() const { return m_exchange; }
    // The Projects and History pages, once they are placed; their commands
    // (clear the history, categories) run through them.
    TMainListPages *ListPages() const;
    void SetListPages(TMainListPages *pages);

    // Operations other parts of the program call.
    // After a download was added: shows the list that will hold it.
    void SelectViewForUrl(const QString &url);
    void OpenProject(const QString &fileName);
    // The pictures of a tool-bar skin folder; empty: the built-in ones.
    void LoadImages(const QString &folder);
    void UpdateFromOptions();
    // The header line and the details panel follow the view of action.
    void SetCurrentView(QAction *action);
    QAction *CurrentView() const { return m_currentView; }
    // The details panel shows under the download lists when ShowDetails is
    // on.
    void UpdateDetails();
    void ApplyGrids();
    // Applies a language to the whole program (TLanguageMenu::SetLanguage).
    bool SetLanguage(const QString &name);
    // The current view's action runs again while its page is shown; a
    // history view refills its list.
    void RefreshView();
    // The navigation bar's group captions follow their actions.
    void UpdateBarCaptions();
    // The Menu tool bar fits the menu titles again.
    void LayoutMenuBar();
    // The exit action: layouts stored, exit steps, the event loop ends.
    void FileExit();
    // The column layouts, tool bars and drop-target position go into the
    // settings (the exit steps write them).
    void StoreLayouts();
    // Options 31 to 34 := Left, Top, Width, Height.
    void SaveBounds();
    void StatusMessage(const QString &text);
    // The one-second refresh of the status bar and the tray hint.
    void RefreshTick();
    // Tray icon clicks: a single click restores when RestoreSimple is on,
    // a double click when it is off.
    void TrayClick();
    void TrayDblClick();
    void RestoreFromTray();

    // The bounds the window opens with: the stored ones when they are valid
    // and lie on screen, else 620 x 450 centred.
    static QRect CheckedBounds(int left, int top, int width, int height, const QRect &screen);
    // Whether the navigation bar shows at a window height.
    static bool BarFits(int height) { return height >= MinBarHeight; }

    static constexpr int MinBarHeight = 300;
    // Wide enough for the group captions of the shipped languages.
    static constexpr int MinBarWidth = 110;
    static constexpr int DefaultWidth = 620;
    static constexpr int DefaultHeight = 450;
    // Whole days between two update checks.
    static constexpr int UpdateCheckDays = 22;

signals:
    // The controller's events for the lists of projects and history.
    void projectAdded(TSProject *project);
    void projectRemoved(TSProject *project);
    void historyChanged(TSHistoryItem *item);
    void historyItemRemoved(TSHistoryItem *item);
    // A history view was chosen: 0 today, 1 this week, 2 this month, 3 all.
    void historyViewSelected(int filter);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The action list runs the window's own commands.
    friend class TMainActions;

    struct TView;
    static const QList<TView> &Views();

    QMenu *AddMenu(QMenu *parent, const QString &name, const QString &title);
    // Separator stands for a line between entries.
    static constexpr TActionId Separator = TActionId::Count;
    void AddActions(QWidget *to, std::initializer_list<TActionId> ids);
    void CreateMenus();
    void CreateToolBars();
    void CreateCentral();
    void CreateBar();
    void ConnectController();
    void DisconnectController();
    void ApplyImages();

    void ShowView(const TView &view);
    // The view whose action is id.
    void ShowViewOf(TActionId id);
    void ShowPage(TPage page, int group, int item);
    // The page browser's pages.
    void ShowNews();
    void ShowAbout();
    void ShowSupport();
    // The language whose pages and help the window shows.
    QString Language() const;
    void SelectBar(int group, int item);
    void SetHeader(QAction *action);
    void UpdateBar();
    void OutlookBarToggled(bool checked);
    void ShowGridsToggled(bool checked);
    void DropTargetToggled(bool checked);
    void DetailsToggled(bool checked);
    void EditCategories();
    void ClearHistory();
    void RestoreSelectedPage();
    void ApplyBounds();
    void ApplySizes();
    void HandleArgument(const QString &argument);
    void CheckForUpdateDue();
    void NewJob();
    void OptionsExecute();
    void CreateTrayPopup();
    void Minimize();
    void FileMenuShow();
    void ViewMenuShow();

    TImageList *m_buttonImages;
    TImageList *m_largeButtonImages;
    TImageList *m_stateImages;
    TMainActions *m_actionList = nullptr;
    QHash<QString, QMenu *> m_menus;
    QList<QToolBar *> m_toolBars;
    QMenuBar *m_menuBar = nullptr;
    QMenu *m_newDropDown = nullptr;
    QSplitter *m_splitter1 = nullptr;
    QSplitter *m_splitter2 = nullptr;
    TFEGXOutlookBar *m_bar = nullptr;
    QLabel *m_sectionImage = nullptr;
    QLabel *m_sectionLabel = nullptr;
    QStackedWidget *m_pages = nullptr;
    QList<QWidget *> m_pageWidgets;
    PageView *m_newsBrowser = nullptr;
    TMainPages *m_mainPages = nullptr;
    TMainStatus *m_status = nullptr;
    TMainPaste *m_paste = nullptr;
    QMenu *m_trayPopup = nullptr;
    TPluginMenus *m_pluginMenus = nullptr;
    TLanguageMenu *m_languageMenu = nullptr;
    TListExchange *m_exchange = nullptr;
    QPointer<TMainListPages> m_listPages;
    QWidget *m_panel3 = nullptr;
    TDownloadViews *m_downloads = nullptr;
    TMainLists m_lists;
    QAction *m_currentView = nullptr;
    // The action whose picture the header shows.
    QPointer<QAction> m_headerAction;
    bool m_minimizing = false;
    bool m_created = false;
    bool m_layoutsStored = false;
    // Splitter moves made by the window itself are not the user's.
    bool m_placing = false;
    // The application is quitting: the window closes without asking.
    bool m_quitting = false;
    // A history view shown again refills its list.
    bool m_refillView = false;
};
