#include "ui/uiwindowservices.h"

#include "core/engine/project.h"
#include "ui/assistant/agentscript.h"
#include "ui/forms/addfilter.h"
#include "ui/forms/addpopup.h"
#include "ui/forms/adddownload.h"
#include "ui/forms/addagain.h"
#include "ui/forms/addurls.h"
#include "ui/forms/hint.h"
#include "ui/forms/newjob.h"
#include "ui/forms/options.h"
#include "ui/forms/openforms.h"
#include "ui/forms/progress.h"
#include "ui/forms/projectcommands.h"
#include "ui/forms/projectopen.h"
#include "ui/forms/terminate.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// Boxes the core opens have no owner: they may come while the user works
// in another program, so they come to the front themselves.
int runBox(QMessageBox &box)
{
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.show();
    box.raise();
    box.activateWindow();
    return box.exec();
}

// A modal window comes to the front once exec() has shown it: shown before,
// it would not become modal.
void bringToFrontWhenShown(QWidget *window)
{
    QTimer::singleShot(0, window, [window] {
        window->raise();
        window->activateWindow();
    });
}

} // namespace

UiWindowServices::UiWindowServices() = default;
UiWindowServices::~UiWindowServices() = default;

// --- Message and question boxes ----------------------------------------------

void UiWindowServices::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok);
    runBox(box);
}

bool UiWindowServices::ask(const QString &question)
{
    QMessageBox box(QMessageBox::Warning, QString(), question, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    return runBox(box) == QMessageBox::Yes;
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

std::unique_ptr<AddDownloadDialog> UiWindowServices::createAddDownloadDialog()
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
    // Owned here, not freed on close: the ticked rows are read after exec().
    TfoAddUrls dialog;
    dialog.SetConfirmOnly(projectName);
    dialog.SetUrls(urls);
    bringToFrontWhenShown(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (ticked)
        *ticked = dialog.CheckedUrls();
    return true;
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

void UiWindowServices::openProject(const QString &fileName)
{
    if (m_projectCommands)
        m_projectCommands->OpenProject(fileName, true);
    else
        WindowServices::openProject(fileName);
}

void UiWindowServices::setProjectCommands(TProjectCommands *commands)
{
    m_projectCommands = commands;
}
