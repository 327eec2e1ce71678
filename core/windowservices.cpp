#include "core/windowservices.h"

#include "core/adddownloaddialog.h"
#include "core/downloadtrayicon.h"
#include "base/commatext.h"
#include "core/engine/projects.h"
#include "core/sucker.h"

WindowServices::~WindowServices() = default;

void WindowServices::showMessage(const QString &) {}
bool WindowServices::ask(const QString &) { return true; }
void WindowServices::beep() {}
void WindowServices::showHint(const QString &, const QString &, int) {}
void WindowServices::saveProgress(const QString &, int, int) {}
bool WindowServices::trayActive() const { return false; }
void WindowServices::traySetActive(bool) {}
bool WindowServices::trayCanShowBalloons() const { return false; }
void WindowServices::trayShowBalloon(const QString &, const QString &, int, TBalloonIcon) {}
void WindowServices::traySetIcon(const QIcon &) {}
void WindowServices::traySetPopup(QObject *) {}
void WindowServices::traySetHint(const QString &) {}
void WindowServices::traySetOnClick(std::function<void()>) {}
void WindowServices::traySetOnDblClick(std::function<void()>) {}
void WindowServices::hideApplication() {}
void WindowServices::minimizeApplication() {}
void WindowServices::restoreApplication() {}

void WindowServices::bringApplicationToFront() {}

void WindowServices::showProjectTerminate(TSProject *) {}

std::unique_ptr<AddDownloadDialog> WindowServices::createAddDownloadDialog()
{
    return std::make_unique<AddDownloadDialog>();
}

std::unique_ptr<DownloadTrayIcon> WindowServices::createDownloadTrayIcon(TPluginDownload *)
{
    return std::make_unique<DownloadTrayIcon>();
}
void WindowServices::playAgentScript(const QString &, const QString &, QObject *) {}
void WindowServices::openDocument(const QString &) {}
TReopenChoice WindowServices::askProjectReopen(const QString &, const QString &) { return TReopenChoice(); }

void WindowServices::restore()
{
    restoreApplication();
    bringApplicationToFront();
}

void WindowServices::newJob() {}
void WindowServices::downloadWebsite(const QString &) {}
void WindowServices::downloadFtp(const QString &) {}
void WindowServices::selectViewForUrl(const QString &) {}
void WindowServices::showOptions(int) {}
void WindowServices::updateFromOptions() {}

void WindowServices::openProject(const QString &fileName)
{
    if (!Sucker)
        return;
    if (Sucker->Projects->Reopen(fileName, true))
        Sucker->StartDownloads();
}

void WindowServices::addForm(QWidget *) {}
void WindowServices::removeForm(QWidget *) {}

bool WindowServices::confirmUrls(const QString &urls, const QString &, QStringList *ticked)
{
    if (ticked)
        *ticked = CommaText::split(urls.mid(1)).mid(1);
    return true;
}
void WindowServices::showAddFilter(const QString &url)
{
    if (Sucker)
        Sucker->AddFilter(url);
}

TAddPopupAnswer WindowServices::askAddPopup() { return TAddPopupAnswer(); }
int WindowServices::askAddAgain(const QString &, bool) { return AddCancel; }
void WindowServices::showAddUrls(const QString &) {}
