#pragma once

#include "core/windowservices.h"
#include "platform/desktopopener.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QPointer>

#include <memory>

class QMenu;
class QSystemTrayIcon;
class QWidget;
class TAgentScript;
class TfoProgress;
class TProjectCommands;

// The windows' side of WindowServices, installed by app/main.cpp before the
// settings load. It answers every call of the interface.
//
// Hooking in a window the core asks for:
// 1. The call is declared in core/windowservices.h, abstract, and
//    HeadlessWindows (core/headlesswindows.h) answers it for programs
//    without windows, with an answer tests set.
// 2. The override goes into this class, in a section of its own headed by
//    the window it opens ("// Add-download dialog"), appended after the
//    sections already here; the definitions follow the same order in
//    uiwindowservices.cpp. Only the header of the window's own class is
//    included there, never widgets in this header.
// 3. The override creates the window from ui/forms/ (a TSForm), fills it
//    and shows it: modal with exec() when the core waits for the answer,
//    else show(), raise() and activateWindow(). Windows the core opens
//    while the user works elsewhere have no parent and come to the front.
//    A window that exists once keeps a QPointer member here and is brought
//    to the front when asked for again.
// 4. File, folder and text-input boxes inside windows go through
//    Chooser::current() (ui/chooser.h), message boxes through
//    Sucker->Windows, so that tests can answer them.
// Tests of a window install this class (or a subclass that records what it
// would show) with TSucker::SetWindowServices.
class UiWindowServices : public WindowServices
{
public:
    UiWindowServices();
    ~UiWindowServices() override;

    // The main window, once it exists; cleared when it goes.
    void setMainWindow(QWidget *window) { m_mainWindow = window; }
    QWidget *mainWindow() const { return m_mainWindow; }

    // Message and question boxes
    void showMessage(const QString &text) override;
    bool ask(const QString &question) override;
    void beep() override;

    // Hint and progress windows
    void showHint(const QString &title, const QString &text, int autoCloseMs) override;
    void saveProgress(const QString &caption, int done, int total) override;

    // Open windows and the main window
    void addForm(QWidget *form) override;
    void removeForm(QWidget *form) override;
    void bringApplicationToFront() override;
    // From the tray or the task bar, and to the front.
    void restore() override;

    // Main window
    void selectViewForUrl(const QString &url) override;
    void updateFromOptions() override;

    // Tray icon
    // The icon shows only where the desktop has a tray; elsewhere it stays
    // inactive and the program minimises to the task bar.
    bool trayActive() const override;
    void traySetActive(bool active) override;
    bool trayCanShowBalloons() const override;
    void trayShowBalloon(const QString &title, const QString &text, int timeoutMs, TBalloonIcon icon) override;
    void traySetIcon(const QIcon &icon) override;
    void traySetPopup(QObject *menu) override;
    void traySetHint(const QString &hint) override;
    void traySetOnClick(std::function<void()> handler) override;
    void traySetOnDblClick(std::function<void()> handler) override;
    void hideApplication() override;
    void minimizeApplication() override;
    void restoreApplication() override;
    // The program's tray icon, made on first use; null before.
    QSystemTrayIcon *trayIcon() const { return m_tray.get(); }
    // Whether the desktop has a tray; tests replace the answer.
    std::function<bool()> TrayAvailable;

    // Download tray icons
    std::unique_ptr<DownloadTrayIconInterface> createDownloadTrayIcon(TPluginDownload *download) override;

    // Assistant
    void playAgentScript(const QString &fileName, const QString &language, QObject *form) override;
    // The program's one script player, made with the platform's character
    // on first use; tests put in one with a character of their own.
    TAgentScript *agentScript();
    void setAgentScript(std::unique_ptr<TAgentScript> player);

    // Add-popup-rule and add-filter dialogs
    TAddPopupAnswer askAddPopup() override;
    void showAddFilter(const QString &url) override;

    // End-of-project dialogs
    void showProjectTerminate(TSProject *project) override;
    // The project's properties, on its page of failures.
    void showProjectFailures(TSProject *project) override;

    // Preferences dialog
    // Opens it on a page of the options tree, or brings the open one to the
    // front on that page.
    void showOptions(int page) override;

    // Add-download dialog
    std::unique_ptr<AddDownloadDialogInterface> createAddDownloadDialog() override;

    // Add-again question and add-URLs dialog
    int askAddAgain(const QString &url, bool inQueue) override;
    void showAddUrls(const QString &text) override;
    bool confirmUrls(const QString &urls, const QString &projectName, QStringList *ticked) override;

    // Project reopen dialog and opening project files
    // The application comes back and to the front before the question.
    TReopenChoice askProjectReopen(const QString &fileName, const QString &warning) override;
    // Through the main window's project commands once they exist: they
    // also show the Projects view.
    bool openProject(const QString &fileName) override;
    void setProjectCommands(TProjectCommands *commands);

    // The open progress window, or null.
    TfoProgress *progressWindow() const { return m_progress.get(); }

    // New-job wizard
    void newJob() override;
    void downloadWebsite(const QString &url) override;
    void downloadFtp(const QString &url) override;

    // Desktop opener
    // A file or a folder, or a web or mail address, through the desktop's
    // opener (platform/desktopopener.h); the user is told when nothing
    // could open it.
    void openDocument(const QString &target) override;
    // The message that says why target did not open.
    static QString openFailureText(const QString &target, DesktopOpener::Failure failure);
    // What tells the user, through the windows in place, that target did
    // not open; for the desktop opener's calls.
    static DesktopOpener::Failed tellUser(const QString &target);

    // How often a long load or save lets the progress window paint.
    static constexpr int ProgressPaintMs = 100;

private:
    QPointer<QWidget> m_mainWindow;
    std::unique_ptr<TfoProgress> m_progress;
    QElapsedTimer m_progressPainted;
    bool m_painting = false;
    std::unique_ptr<TAgentScript> m_agent;
    QSystemTrayIcon *tray();
    std::unique_ptr<QSystemTrayIcon> m_tray;
    // The balloon shown last closes by itself after its time; the tray
    // icon reports only clicks, so its end is timed here.
    std::unique_ptr<QTimer> m_balloonEnd;
    QIcon m_trayIcon;
    std::function<void()> m_trayClick;
    std::function<void()> m_trayDblClick;
    QPointer<TProjectCommands> m_projectCommands;
};
