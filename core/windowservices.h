#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AddDownloadDialogInterface;
class DownloadTrayIconInterface;
class QObject;
class QWidget;
class TPluginDownload;
class TSProject;

enum class TBalloonIcon { None, Info, Warning, Error };

// The answers of the add-again question.
enum TAddAgainAnswer { AddAgain = 1, AddCancel = 2, AddUpdate = 4, AddBrowser = 5, AddPriority = 8 };

// The user's answer in the "Project Reopen" dialog; the defaults are the
// dialog's own.
struct TReopenChoice
{
    bool Accepted = true;   // OK rather than Cancel
    quint8 Requeue = 0;     // 0 terminate capture, 1 search for updates, 2 retry broken links
    bool AutoStart = true;  // "Automatically start action"
};

// The user's answer in the "Add Popup Rule" dialog.
struct TAddPopupAnswer
{
    bool Accepted = false;  // OK rather than Cancel
    QString Text;           // the title in the edit
    QStringList Ticked;     // the listed window titles the user selected

    // The titles the answer stands for: the typed text, or every selected
    // title when several are selected or nothing was typed.
    QStringList Chosen() const;
};

// The one interface from the core to the windows: message boxes, the hint
// window, the tray icon, the assistant, the desktop's opener, the dialogs
// the core opens and the main window's actions that the exchange, the host
// interface and the controller run. app/main.cpp installs the windows'
// implementation, UiWindowServices (TSucker::SetWindowServices). Every call
// is abstract: an implementation answers each one itself, so a window that
// is missing cannot hide behind an answer nobody gave. A program without
// windows (tests, benchmarks, the controller until the windows are
// installed) has HeadlessWindows, whose answers are set call by call.
//
// Downloads are not followed through this interface: views observe them
// through the controller (core/downloadobserver.h).
class WindowServices
{
public:
    virtual ~WindowServices();

    virtual void showMessage(const QString &text) = 0;
    // True for Yes.
    virtual bool ask(const QString &question) = 0;
    // The system beep of a refused entry.
    virtual void beep() = 0;
    // A hint window; autoCloseMs 0 keeps it until the user closes it.
    virtual void showHint(const QString &title, const QString &text, int autoCloseMs) = 0;
    // The progress window of a long load or save: the first call opens it,
    // later calls move its bar, and done >= total closes it.
    virtual void saveProgress(const QString &caption, int done, int total) = 0;

    virtual bool trayActive() const = 0;
    // Shows or hides the tray icon.
    virtual void traySetActive(bool active) = 0;
    virtual bool trayCanShowBalloons() const = 0;
    virtual void trayShowBalloon(const QString &title, const QString &text, int timeoutMs, TBalloonIcon icon) = 0;
    virtual void traySetIcon(const QIcon &icon) = 0;
    // The tray's context menu; a QMenu from the user interface.
    virtual void traySetPopup(QObject *menu) = 0;
    virtual void traySetHint(const QString &hint) = 0;
    virtual void traySetOnClick(std::function<void()> handler) = 0;
    virtual void traySetOnDblClick(std::function<void()> handler) = 0;
    // Hides the program's windows while it sits in the tray.
    virtual void hideApplication() = 0;
    // Minimises the application window, as its system menu would.
    virtual void minimizeApplication() = 0;
    // Brings the application's main window to the front.
    virtual void bringApplicationToFront() = 0;
    // The modal end-of-project dialog of the project's kind (web, FTP or
    // news), shown once the project has done its work.
    virtual void showProjectTerminate(TSProject *project) = 0;
    // The project's properties window on its list of failed downloads.
    virtual void showProjectFailures(TSProject *project) = 0;
    // Restores the application window, as its system menu would.
    virtual void restoreApplication() = 0;

    // A new "Add Download" prompt for one address.
    virtual std::unique_ptr<AddDownloadDialogInterface> createAddDownloadDialog() = 0;
    // A tray icon for one running download; its menu acts on that download.
    virtual std::unique_ptr<DownloadTrayIconInterface> createDownloadTrayIcon(TPluginDownload *download) = 0;

    virtual void playAgentScript(const QString &fileName, const QString &language, QObject *form) = 0;
    // Opens a file, a folder, or a web or mail address with what the
    // desktop has for it, through the desktop opener; never starts a
    // program or a script. The user is told when nothing could open it.
    virtual void openDocument(const QString &target) = 0;

    // The "Project Reopen" dialog for a project file. A warning that is not
    // empty is shown with the choices, so the user sees it before the
    // project fetches anything.
    virtual TReopenChoice askProjectReopen(const QString &fileName, const QString &warning) = 0;

    // The main window's actions.
    // The restore action: the application comes back from the tray or the
    // task bar and its main window to the front.
    virtual void restore() = 0;
    // The new-job wizard.
    virtual void newJob() = 0;
    // The new-job wizard for a web site or an FTP site, preset with url.
    virtual void downloadWebsite(const QString &url) = 0;
    virtual void downloadFtp(const QString &url) = 0;
    // Switches the main list to the kind of download the address makes.
    virtual void selectViewForUrl(const QString &url) = 0;
    // Opens the options dialog on page: the number of the page in the order
    // of the options tree, 0 to 26, the same numbers plug-ins pass to
    // TSivanoCore::ShowOptions; NoOptionsPage keeps the dialog's own page.
    virtual void showOptions(int page) = 0;
    static constexpr int NoOptionsPage = -1;
    // Settings changed from outside the options dialog: windows re-read them.
    virtual void updateFromOptions() = 0;
    // Opens a project file (reopen dialog, then the start pass), from the
    // command line, another instance, a drop or the recent-projects menu.
    // The file comes from outside the program, so a save folder outside the
    // download folder is pointed out first. TSucker::OpenProject opens and
    // schedules the project itself. True when the project is open
    // afterwards (it may have been open already).
    virtual bool openProject(const QString &fileName) = 0;
    // The program-wide list of open windows, plug-in windows included.
    virtual void addForm(QWidget *form) = 0;
    virtual void removeForm(QWidget *form) = 0;
    // The add-URLs dialog in its confirmation use, modal: urls is its input
    // text (a marker character, then the comma text of the referring page and
    // the addresses), captioned with the project's name. True on OK, with the
    // addresses the user left ticked.
    virtual bool confirmUrls(const QString &urls, const QString &projectName, QStringList *ticked) = 0;
    // The "add filter" dialog preset with an image address (may be empty);
    // it is not modal.
    virtual void showAddFilter(const QString &url) = 0;
    // The modal "Add Popup Rule" dialog, filled with the titles of the
    // browser windows open now (TSucker::AddPopupDialog adds the answer).
    virtual TAddPopupAnswer askAddPopup() = 0;
    // The add-again question for an address that is known already, modal
    // and brought to the front; inQueue when a download of it is still
    // queued, else it was downloaded. One of TAddAgainAnswer.
    virtual int askAddAgain(const QString &url, bool inQueue) = 0;
    // The add-URLs dialog filled from a "$" list, shown without waiting and
    // brought to the front.
    virtual void showAddUrls(const QString &text) = 0;
};
