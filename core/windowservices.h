#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AddDownloadDialog;
class DownloadTrayIcon;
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
    int Listed = 0;         // how many window titles the dialog listed
};

// The one interface from the core to the windows: message boxes, the hint
// window, the tray icon, the assistant, the shell, the dialogs the core
// opens and the main window's actions that the exchange, the host interface
// and the controller run. app/main.cpp installs the windows' implementation
// (TSucker::SetWindowServices); tests install a fake. This base answers as
// a user pressing OK would and shows nothing, which is what tests and a
// program without windows get.
//
// Downloads are not followed through this interface: views observe them
// through the controller (core/downloadobserver.h).
class WindowServices
{
public:
    virtual ~WindowServices();

    virtual void showMessage(const QString &text);
    // True for Yes.
    virtual bool ask(const QString &question);
    // The system beep of a refused entry.
    virtual void beep();
    // A hint window; autoCloseMs 0 keeps it until the user closes it.
    virtual void showHint(const QString &title, const QString &text, int autoCloseMs);
    // The progress window of a long load or save: the first call opens it,
    // later calls move its bar, and done >= total closes it.
    virtual void saveProgress(const QString &caption, int done, int total);

    virtual bool trayActive() const;
    // Shows or hides the tray icon.
    virtual void traySetActive(bool active);
    virtual bool trayCanShowBalloons() const;
    virtual void trayShowBalloon(const QString &title, const QString &text, int timeoutMs, TBalloonIcon icon);
    virtual void traySetIcon(const QIcon &icon);
    // The tray's context menu; a QMenu from the user interface.
    virtual void traySetPopup(QObject *menu);
    virtual void traySetHint(const QString &hint);
    virtual void traySetOnClick(std::function<void()> handler);
    virtual void traySetOnDblClick(std::function<void()> handler);
    // Hides the program's windows while it sits in the tray.
    virtual void hideApplication();
    // Minimises the application window, as its system menu would.
    virtual void minimizeApplication();
    // Brings the application's main window to the front.
    virtual void bringApplicationToFront();
    // The modal end-of-project dialog of the project's kind (web, FTP or
    // news), shown once the project has done its work.
    virtual void showProjectTerminate(TSProject *project);
    // Restores the application window, as its system menu would.
    virtual void restoreApplication();

    // A new "Add Download" prompt for one address.
    virtual std::unique_ptr<AddDownloadDialog> createAddDownloadDialog();
    // A tray icon for one running download; its menu acts on that download.
    virtual std::unique_ptr<DownloadTrayIcon> createDownloadTrayIcon(TPluginDownload *download);

    virtual void playAgentScript(const QString &fileName, const QString &language, QObject *form);
    // Opens a file the user picked with its associated program.
    virtual void openDocument(const QString &fileName);

    // The "Project Reopen" dialog for a project file. A warning that is not
    // empty is shown with the choices, so the user sees it before the
    // project fetches anything.
    virtual TReopenChoice askProjectReopen(const QString &fileName, const QString &warning);

    // The main window's actions. Until the main window lands these do
    // nothing, except restore and openProject.
    // The restore action: the application comes back from the tray or the
    // task bar and its main window to the front.
    virtual void restore();
    // The new-job wizard.
    virtual void newJob();
    // The new-job wizard for a web site or an FTP site, preset with url.
    virtual void downloadWebsite(const QString &url);
    virtual void downloadFtp(const QString &url);
    // Switches the main list to the kind of download the address makes.
    virtual void selectViewForUrl(const QString &url);
    // Opens the options dialog on page: the number of the page in the order
    // of the options tree, 0 to 26, the same numbers plug-ins pass to
    // TSivanoCore::ShowOptions; NoOptionsPage keeps the dialog's own page.
    virtual void showOptions(int page);
    static constexpr int NoOptionsPage = -1;
    // Settings changed from outside the options dialog: windows re-read them.
    virtual void updateFromOptions();
    // Opens a project file (reopen dialog, then the start pass), from the
    // command line, another instance, a drop or the recent-projects menu.
    // The file comes from outside the program, so a save folder outside the
    // download folder is pointed out first. An implementation that adds to
    // it calls this one, which opens and schedules the project.
    virtual void openProject(const QString &fileName);
    // The program-wide list of open windows, plug-in windows included.
    virtual void addForm(QWidget *form);
    virtual void removeForm(QWidget *form);
    // The add-URLs dialog in its confirmation use, modal: urls is its input
    // text (a marker character, then the comma text of the referring page and
    // the addresses), captioned with the project's name. True on OK, with the
    // addresses the user left ticked. The base ticks every address.
    virtual bool confirmUrls(const QString &urls, const QString &projectName, QStringList *ticked);
    // The "add filter" dialog preset with an image address (may be empty);
    // it is not modal. The stand-in takes the address as a user pressing OK
    // would.
    virtual void showAddFilter(const QString &url);
    // The modal "Add Popup Rule" dialog, filled with the titles of the
    // browser windows open now (TSucker::AddPopupDialog adds the answer).
    // The stand-in answers Cancel.
    virtual TAddPopupAnswer askAddPopup();
    // The add-again question for an address that is known already, modal
    // and brought to the front; inQueue when a download of it is still
    // queued, else it was downloaded. One of TAddAgainAnswer; the stand-in
    // answers "Do nothing".
    virtual int askAddAgain(const QString &url, bool inQueue);
    // The add-URLs dialog filled from a "$" list, shown without waiting and
    // brought to the front.
    virtual void showAddUrls(const QString &text);
};
