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

// What the core asks of windows: message boxes, the hint window, the tray
// icon, the assistant and the shell. The user interface installs its own
// implementation; this base answers as a user pressing OK would and shows
// nothing, which is what tests and a program without windows get.
class WindowServices
{
public:
    virtual ~WindowServices();

    virtual void showMessage(const QString &text);
    // True for Yes.
    virtual bool ask(const QString &question);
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

    // The main window's side of the host interface. Until the main window
    // lands these do nothing, except openProject, which opens the file
    // through the projects list as the main window will.
    // Switches the main list to the kind of download the address makes.
    virtual void selectViewForUrl(const QString &url);
    // Opens the options dialog on that page.
    virtual void showOptions(int page);
    // Settings changed from outside the options dialog: windows re-read them.
    virtual void updateFromOptions();
    // Opens a project file (reopen dialog, then the start pass). The file
    // comes from outside the program, so a save folder outside the download
    // folder is pointed out first.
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
    // The dialog that adds a pop-up title to the pop-up rules.
    virtual void showAddPopup();
    // The add-again question for an address that is known already, modal
    // and brought to the front; inQueue when a download of it is still
    // queued, else it was downloaded. One of TAddAgainAnswer; the stand-in
    // answers "Do nothing".
    virtual int askAddAgain(const QString &url, bool inQueue);
    // The add-URLs dialog filled from a "$" list, shown without waiting and
    // brought to the front.
    virtual void showAddUrls(const QString &text);
};
