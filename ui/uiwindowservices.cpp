#include "ui/uiwindowservices.h"

#include "core/engine/project.h"
#include "ui/assistant/agentscript.h"
#include "contract/plugindownload.h"
#include "core/downloadevents.h"
#include "core/downloadtrayiconinterface.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "ui/forms/addfilter.h"
#include "ui/forms/addpopup.h"
#include "ui/forms/downtraypopup.h"
#include "ui/forms/adddownload.h"
#include "ui/forms/addagain.h"
#include "ui/forms/addurls.h"
#include "ui/forms/hint.h"
#include "ui/forms/main.h"
#include "ui/forms/newjob.h"
#include "ui/forms/options.h"
#include "ui/forms/openforms.h"
#include "ui/forms/progress.h"
#include "ui/forms/projectcommands.h"
#include "ui/forms/projectopen.h"
#include "ui/forms/projectproperties.h"
#include "ui/forms/terminate.h"

#include <QAction>
#include <QFileInfo>
#include <QUrl>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <memory>

namespace {

// A box opens over the window the user is in, a dialog that stays on top
// of others included; without one (the user works in another program) it
// has no owner and comes to the front itself. The owner may go while the
// box waits, taking the box with it: the box lives on the heap.
int runBox(QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons,
           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    QPointer<QMessageBox> box = new QMessageBox(icon, QApplication::applicationDisplayName(), text, buttons, owner);
    if (owner && (owner->windowFlags() & Qt::WindowStaysOnTopHint))
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    box->show();
    box->raise();
    box->activateWindow();
    const int answer = box->exec();
    delete box.data();
    return answer;
}

// The tray icon of one running download, with its own menu acting on the
// download by serial id.
class UiDownloadTrayIcon : public DownloadTrayIconInterface
{
public:
    explicit UiDownloadTrayIcon(qint64 serial)
        : m_menu(std::make_unique<TDownTrayPopup>(serial))
    {
        m_icon.setContextMenu(m_menu.get());
        QObject::connect(&m_icon, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger && m_click)
                m_click(LeftButton);
        });
    }

    void setHint(const QString &hint) override { m_icon.setToolTip(hint); }
    void setImage(const QString &source) override { m_icon.setIcon(QIcon(source)); }
    void setOnClick(std::function<void(Button)> handler) override { m_click = std::move(handler); }
    void activate() override
    {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            m_icon.show();
    }

private:
    // The menu outlives the icon that points at it.
    std::unique_ptr<TDownTrayPopup> m_menu;
    QSystemTrayIcon m_icon;
    std::function<void(Button)> m_click;
};
// A modal window comes to the front once exec() has shown it: shown before,
// it would not become modal.
void bringToFrontWhenShown(QWidget *window)
{
    QTimer::singleShot(0, window, [window] {
        window->raise();
        window->activateWindow();
    });
}

// A project's request to confirm the links of one page, and the user's
// answer once given.
struct LinkConfirmation
{
    QString Urls;
    QString ProjectName;
    bool Answered = false;
    bool Accepted = false;
    QStringList Ticked;
};

// Requests whose dialog has not shown yet, the oldest first.
std::deque<std::shared_ptr<LinkConfirmation>> &waitingConfirmations()
{
    static std::deque<std::shared_ptr<LinkConfirmation>> waiting;
    return waiting;
}
// A confirmation dialog shows (from its opening until it is answered).
bool confirmationShown = false;

// Shows the dialog of one request; the answer is taken when the user gives
// it, which may be long before exec() returns to this frame.
void runConfirmation(LinkConfirmation &request)
{
    confirmationShown = true;
    TfoAddUrls dialog;
    dialog.SetConfirmOnly(request.ProjectName);
    dialog.SetUrls(request.Urls);
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog, &request](int result) {
        request.Accepted = result == QDialog::Accepted;
        if (request.Accepted)
            request.Ticked = dialog.CheckedUrls();
        request.Answered = true;
        confirmationShown = false;
        // Wakes whichever page waits for its turn or its answer.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    bringToFrontWhenShown(&dialog);
    dialog.exec();
}

} // namespace

UiWindowServices::UiWindowServices()
    : TrayAvailable([] { return QSystemTrayIcon::isSystemTrayAvailable(); })
{
}

UiWindowServices::~UiWindowServices() = default;

// --- Message and question boxes ----------------------------------------------

void UiWindowServices::showMessage(const QString &text)
{
    runBox(QMessageBox::Information, text, QMessageBox::Ok);
}

bool UiWindowServices::ask(const QString &question)
{
    return runBox(QMessageBox::Warning, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

// --- Hint and progress windows ----------------------------------------------

void UiWindowServices::beep()
{
    QApplication::beep();
}

void UiWindowServices::showHint(const QString &title, const QString &text, int autoCloseMs)
{
    // Owned by nobody: it frees itself when it closes.
    auto *hint = new TfoHint();
    hint->setWindowTitle(title);
    hint->SetText(text);
    hint->SetAutoClose(autoCloseMs);
    hint->show();
    hint->raise();
    hint->activateWindow();
}

void UiWindowServices::saveProgress(const QString &caption, int done, int total)
{
    if (done >= total) {
        m_progress.reset();
        return;
    }
    const bool opening = !m_progress;
    if (opening)
        m_progress = std::make_unique<TfoProgress>();
    m_progress->setWindowTitle(caption);
    m_progress->ProgressBar1()->setMaximum(total);
    m_progress->ProgressBar1()->setValue(std::max(done, 0));
    if (opening)
        m_progress->show();
    else if (m_progressPainted.isValid() && m_progressPainted.elapsed() < ProgressPaintMs)
        return;
    if (m_painting)
        return;
    // Enough of the event loop to paint the window; clicks wait, and so do
    // transfers and commands, which must not run in the middle of a save.
    m_painting = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    m_painting = false;
    m_progressPainted.start();
}

// --- Open windows and the main window ----------------------------------------

void UiWindowServices::addForm(QWidget *form)
{
    OpenForms().add(form);
}

void UiWindowServices::removeForm(QWidget *form)
{
    OpenForms().remove(form);
}

void UiWindowServices::bringApplicationToFront()
{
    // A window hidden in the tray stays there: restoring it is the tray's.
    if (!m_mainWindow || m_mainWindow->isHidden())
        return;
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

// --- Tray icon ---------------------------------------------------------------------

QSystemTrayIcon *UiWindowServices::tray()
{
    if (!m_tray) {
        m_tray = std::make_unique<QSystemTrayIcon>();
        m_tray->setIcon(m_trayIcon);
        QObject::connect(m_tray.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger && m_trayClick)
                m_trayClick();
            else if (reason == QSystemTrayIcon::DoubleClick && m_trayDblClick)
                m_trayDblClick();
        });
        m_balloonEnd = std::make_unique<QTimer>();
        m_balloonEnd->setSingleShot(true);
        QObject::connect(m_balloonEnd.get(), &QTimer::timeout, [] {
            if (Sucker)
                Sucker->TrayBalloonClose();
        });
        // A click closes the balloon as well.
        QObject::connect(m_tray.get(), &QSystemTrayIcon::messageClicked, [this] {
            m_balloonEnd->stop();
            if (!Sucker)
                return;
            Sucker->TrayBalloonClick();
            Sucker->TrayBalloonClose();
        });
    }
    return m_tray.get();
}

bool UiWindowServices::trayActive() const
{
    return m_tray && m_tray->isVisible();
}

void UiWindowServices::traySetActive(bool active)
{
    if (!active) {
        if (m_tray)
            m_tray->hide();
        return;
    }
    if (TrayAvailable && TrayAvailable())
        tray()->show();
}

bool UiWindowServices::trayCanShowBalloons() const
{
    return trayActive() && QSystemTrayIcon::supportsMessages();
}

void UiWindowServices::trayShowBalloon(const QString &title, const QString &text, int timeoutMs, TBalloonIcon icon)
{
    if (!trayActive())
        return;
    QSystemTrayIcon::MessageIcon kind = QSystemTrayIcon::NoIcon;
    switch (icon) {
    case TBalloonIcon::None: kind = QSystemTrayIcon::NoIcon; break;
    case TBalloonIcon::Info: kind = QSystemTrayIcon::Information; break;
    case TBalloonIcon::Warning: kind = QSystemTrayIcon::Warning; break;
    case TBalloonIcon::Error: kind = QSystemTrayIcon::Critical; break;
    }
    m_tray->showMessage(title, text, kind, timeoutMs);
    // The tray's own balloon stays ten seconds when given no time.
    m_balloonEnd->start(timeoutMs > 0 ? timeoutMs : 10000);
}

void UiWindowServices::traySetIcon(const QIcon &icon)
{
    m_trayIcon = icon;
    if (m_tray)
        m_tray->setIcon(icon);
}

void UiWindowServices::traySetPopup(QObject *menu)
{
    tray()->setContextMenu(qobject_cast<QMenu *>(menu));
}

void UiWindowServices::traySetHint(const QString &hint)
{
    if (m_tray)
        m_tray->setToolTip(hint);
}

void UiWindowServices::traySetOnClick(std::function<void()> handler)
{
    m_trayClick = std::move(handler);
}

void UiWindowServices::traySetOnDblClick(std::function<void()> handler)
{
    m_trayDblClick = std::move(handler);
}

void UiWindowServices::hideApplication()
{
    if (m_mainWindow)
        m_mainWindow->hide();
}

void UiWindowServices::minimizeApplication()
{
    if (m_mainWindow)
        m_mainWindow->showMinimized();
}

void UiWindowServices::restoreApplication()
{
    if (TfoMain *form = qobject_cast<TfoMain *>(m_mainWindow)) {
        form->RestoreFromTray();
        return;
    }
    if (m_mainWindow)
        m_mainWindow->showNormal();
}

void UiWindowServices::restore()
{
    restoreApplication();
    bringApplicationToFront();
}

// --- Download tray icons ------------------------------------------------------------

std::unique_ptr<DownloadTrayIconInterface> UiWindowServices::createDownloadTrayIcon(TPluginDownload *download)
{
    const qint64 serial = Sucker && Sucker->Downloads ? Sucker->Downloads->serial(download) : 0;
    return std::make_unique<UiDownloadTrayIcon>(serial);
}

// --- Main window -----------------------------------------------------------------

namespace {

TfoMain *mainForm(QWidget *window)
{
    return qobject_cast<TfoMain *>(window);
}

} // namespace

void UiWindowServices::selectViewForUrl(const QString &url)
{
    if (TfoMain *form = mainForm(m_mainWindow))
        form->SelectViewForUrl(url);
}

void UiWindowServices::updateFromOptions()
{
    if (TfoMain *form = mainForm(m_mainWindow))
        form->UpdateFromOptions();
}

// --- Assistant ----------------------------------------------------------------

TAgentScript *UiWindowServices::agentScript()
{
    if (!m_agent)
        m_agent = std::make_unique<TAgentScript>(AgentCharacter::createDefault());
    return m_agent.get();
}

void UiWindowServices::setAgentScript(std::unique_ptr<TAgentScript> player)
{
    m_agent = std::move(player);
}

void UiWindowServices::playAgentScript(const QString &fileName, const QString &language, QObject *form)
{
    TAgentScript *player = agentScript();
    player->Script = fileName;
    player->Language = language;
    player->ExecuteScript(qobject_cast<QWidget *>(form));
}

// --- Preferences dialog -------------------------------------------------------

void UiWindowServices::showOptions(int page)
{
    TfoOptions::ShowOptions(TfoOptions::PageNameOf(page), m_mainWindow);
}

// --- Add-download dialog ---------------------------------------------------------

std::unique_ptr<AddDownloadDialogInterface> UiWindowServices::createAddDownloadDialog()
{
    // No owner: the prompt comes while the user works in another program.
    return std::make_unique<TfoAddDownload>();
}

// --- Add-again question and add-URLs dialog ------------------------------------

int UiWindowServices::askAddAgain(const QString &url, bool inQueue)
{
    TfoAddAgain dialog;
    dialog.Setup(inQueue, url);
    bringToFrontWhenShown(&dialog);
    return dialog.exec();
}

void UiWindowServices::showAddUrls(const QString &text)
{
    // Frees itself when it closes; several may be open at once.
    auto *dialog = new TfoAddUrls;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TfoAddUrls> guard(dialog);
    dialog->SetUrls(text);
    if (!guard)
        return;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

bool UiWindowServices::confirmUrls(const QString &urls, const QString &projectName, QStringList *ticked)
{
    // A project reads more pages while the user looks at one page's links,
    // and each asks for its own confirmation: one dialog shows at a time,
    // in the order they were asked for. The page that asked first may wait
    // below this one on the stack, unable to go on before this one returns:
    // so whichever page waits shows the next dialog, for whoever asked.
    auto mine = std::make_shared<LinkConfirmation>();
    mine->Urls = urls;
    mine->ProjectName = projectName;
    waitingConfirmations().push_back(mine);
    while (!mine->Answered) {
        if (!confirmationShown && !waitingConfirmations().empty()) {
            const std::shared_ptr<LinkConfirmation> next = waitingConfirmations().front();
            waitingConfirmations().pop_front();
            runConfirmation(*next);
            continue;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (mine->Accepted && ticked)
        *ticked = mine->Ticked;
    return mine->Accepted;
}

// --- New-job wizard ----------------------------------------------------------

void UiWindowServices::newJob()
{
    TfoNewJob::Run(m_mainWindow);
}

void UiWindowServices::downloadWebsite(const QString &url)
{
    TfoNewJob::Run(m_mainWindow, TfoNewJob::jkWeb, url);
}

void UiWindowServices::downloadFtp(const QString &url)
{
    TfoNewJob::Run(m_mainWindow, TfoNewJob::jkFtp, url);
}

// --- Add-popup-rule and add-filter dialogs ----------------------------------

TAddPopupAnswer UiWindowServices::askAddPopup()
{
    TfoAddPopup dialog;
    dialog.RefreshWindows();
    TAddPopupAnswer answer;
    answer.Accepted = dialog.exec() == QDialog::Accepted;
    answer.Text = dialog.Edit1()->text();
    answer.Ticked = dialog.selectedTitles();
    return answer;
}

void UiWindowServices::showAddFilter(const QString &url)
{
    // Asked for from the browser: no owner, on top, and it frees itself.
    auto *dialog = new TfoAddFilter();
    dialog->SetTag(1);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->SetUrl(url);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// --- End-of-project dialogs ---------------------------------------------------

void UiWindowServices::showProjectFailures(TSProject *project)
{
    if (TfoProjectProperties *window = TfoProjectProperties::ShowProperties(project, m_mainWindow))
        window->ShowFailedPage();
}

void UiWindowServices::showProjectTerminate(TSProject *project)
{
    if (!project)
        return;
    std::unique_ptr<TfoTerminate> dialog = TfoTerminate::Create(project->TypeName());
    if (!dialog)
        return;
    // The dialog waits for the user while events run: a stop of the project
    // meanwhile must not free it under the dialog and the status change
    // that opened it.
    project->HoldForAnalysis();
    dialog->SetProject(project);
    dialog->exec();
    project->ReleaseFromAnalysis();
}

// --- Project reopen dialog and opening project files --------------------------

TReopenChoice UiWindowServices::askProjectReopen(const QString &fileName, const QString &warning)
{
    restore();
    return TfoProjectOpen::Ask(fileName, warning);
}

bool UiWindowServices::openProject(const QString &fileName)
{
    if (m_projectCommands)
        return m_projectCommands->OpenProject(fileName, true);
    return Sucker && Sucker->OpenProject(fileName, true);
}

void UiWindowServices::setProjectCommands(TProjectCommands *commands)
{
    m_projectCommands = commands;
}

// --- Desktop opener -------------------------------------------------------------

QString UiWindowServices::openFailureText(const QString &target, DesktopOpener::Failure failure)
{
    const bool folder = QFileInfo(target).isDir();
    const QString *text = &Strings::OpenFileFailed;
    switch (failure) {
    case DesktopOpener::Failure::Missing:
        text = &Strings::OpenFileMissing;
        break;
    case DesktopOpener::Failure::Refused:
        text = &Strings::OpenFileRefused;
        break;
    case DesktopOpener::Failure::NoProgram:
        text = folder ? &Strings::OpenFolderFailed : &Strings::OpenFileFailed;
        break;
    }
    return Strings::fillPlaceholder(*text, u"%path%", target);
}

DesktopOpener::Failed UiWindowServices::tellUser(const QString &target)
{
    // The failure may come a moment after the call: the windows in place
    // then are asked, not these.
    return [target](DesktopOpener::Failure failure) {
        if (!Sucker)
            return;
        // A file the program will not hand to the desktop (it may be run
        // there): its folder is offered instead, where the user decides.
        const QFileInfo file(target);
        if (failure == DesktopOpener::Failure::Refused && file.isFile()) {
            if (Sucker->Windows->ask(Strings::fillPlaceholder(Strings::OpenFileKind, u"%path%", target)))
                DesktopOpener::openFolder(file.absolutePath(), tellUser(file.absolutePath()));
            return;
        }
        Sucker->Windows->showMessage(openFailureText(target, failure));
    };
}

void UiWindowServices::openDocument(const QString &target)
{
    const DesktopOpener::Failed failed = tellUser(target);
    const QUrl address(target);
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
        || scheme == QLatin1String("mailto"))
        DesktopOpener::openAddress(address, failed);
    else if (QFileInfo(target).isDir())
        DesktopOpener::openFolder(target, failed);
    else
        DesktopOpener::openFile(target, failed);
}
