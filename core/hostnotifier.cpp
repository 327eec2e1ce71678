/*
 * Turns the events a plug-in reports for one download into the controller's reactions. OnStatus
 * drives most of it: a finished download goes through downloadDone (status line, sound, history,
 * end hint), and a failed one outside a project gets a hint with its reason. Each status change
 * then shows or drops the tray icon, and each status other than running starts a scheduling pass.
 * Progress events refresh the icon's hint and image, data counts feed DataReceived, and named
 * values add history entries or follow redirects. m_alive lets OnStatus notice when downloadDone's
 * work has deleted this notifier.
 */
#include "core/hostnotifier.h"

#include "contract/plugindownload.h"
#include "contract/pluginprotocol.h"
#include "core/downloadtrayiconinterface.h"
#include "core/engine/history.h"
#include "core/options.h"
#include "core/statuslines.h"
#include "base/programfolder.h"
#include "core/services/skins.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "base/utils.h"
#include "core/windowservices.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

// FTP is the only scheme in the list.
const QStringList TSHostNotifier::RedirectSchemes = {QStringLiteral("ftp")};

TSHostNotifier::TSHostNotifier(TSucker *controller)
    : m_controller(controller)
{
    Events = NotifierEvents::HostDownload;
}

// OnStatus holds its own copy of this shared flag, so it can still see that the notifier is gone
// after returning from downloadDone.
TSHostNotifier::~TSHostNotifier()
{
    *m_alive = false;
}

// These events need no reaction here.
void TSHostNotifier::OnDate(TDateTime) {}
void TSHostNotifier::OnSize(qint64) {}
void TSHostNotifier::OnComplete(const QByteArray &) {}
void TSHostNotifier::OnLog(const TShortText &) {}

void TSHostNotifier::OnProgress(qint64, qint64)
{
    // The tray is touched only while an icon exists, which is while the download runs with the
    // tray setting on.
    if (TrayIcon)
        updateTrayImage();
}

// For example, a count of 5,000,000,000 is passed on as 2,147,483,647, and anything below -1 is
// passed on as -1.
void TSHostNotifier::OnData(qint64 Count)
{
    // A 64-bit count from the plug-in; the statistics step takes 32 bits.
    m_controller->DataReceived(qint32(std::clamp<qint64>(Count, -1, std::numeric_limits<qint32>::max())));
}

void TSHostNotifier::OnStatus(quint8 Status)
{
    TPluginDownload *download = Job;
    if (!download)
        return;
    TSucker *controller = m_controller;
    const TOptions &options = *controller->Options;
    // News downloads stay without failure hints while the NNTP no-hints setting is on.
    const bool quietNews = download->Kind == dkNews && options.GetBool(optNoHintsNNTP);
    if (Status == dsDone) {
        // The flag is copied before downloadDone runs. If the notifier is deleted meanwhile, only
        // this copy and the local controller pointer are still valid, so the branch below
        // schedules and returns without touching members.
        const std::shared_ptr<bool> alive = m_alive;
        downloadDone();
        if (!*alive) {
            controller->StartDownloads();
            return;
        }
    } else if (Status == dsFailed && !download->Project && options.GetBool(optHintDownError) && !quietNews) {
        // A download that failed before it had a file is named by its
        // address; the reason is the one its plug-in gave.
        QString name = QFileInfo(download->FileName.toString()).fileName();
        if (name.isEmpty())
            name = download->GetName();
        const QString reason = StatusLines::FailureReason(download);
        // The template with a reason slot is used only when the plug-in gave a reason.
        QString text = Strings::fillPlaceholder(reason.isEmpty() ? Strings::HintFailed2 : Strings::HintFailedReason,
                                                u"%url%", name);
        text = Strings::fillPlaceholder(text, u"%reason%", reason);
        m_controller->Notify(Strings::HintFailedTitle, text);
    }
    // The icon exists only while the status is running and the setting is on; any other status
    // drops it.
    showTrayIcon(Status == dsRunning && options.GetBool(optShowDownloadsTray));
    if (Status != dsRunning)
        m_controller->StartDownloads();
}

void TSHostNotifier::downloadDone()
{
    TPluginDownload *download = Job;
    TSucker &controller = *m_controller;
    const TOptions &options = *controller.Options;

    QString status = Strings::HintEnd;
    // Only the first "%url%" is replaced, matched without regard to case; 5 is that placeholder's
    // length.
    const qsizetype at = status.indexOf(QLatin1String("%url%"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        status.replace(at, 5, download->GetName());
    controller.ToStatus(status);

    // A project download with project sounds on plays no DownComplete sound here.
    if (!(download->Project && options.GetBool(optProjectSound)))
        controller.PlaySound(QStringLiteral("DownComplete"));
    // The window is minimised only when no downloads remain.
    if (options.GetBool(optMinimizeDone) && controller.GetRemainingCount() == 0)
        controller.Windows->minimizeApplication();

    const bool news = download->Kind == dkNews;
    // News downloads never enter the history, and project downloads stay out while the
    // history-no-project setting is on.
    if (!(download->Project && options.GetBool(optHistoryNoProject)) && !news) {
        controller.History->Add()->AssignFromDownload(download);
        controller.Log(Strings::LogDownEnd + download->Url);
    }
    if (!download->Project && options.GetBool(optHintDownEnd) && !(news && options.GetBool(optNoHintsNNTP))) {
        const QString file = download->FileName.toString();
        const QString name = QFileInfo(file).fileName();
        controller.Notify(Strings::HintEndedTitle, Strings::fillPlaceholder(Strings::HintEnded, u"%url%", name), file);
    }
}

void TSHostNotifier::showTrayIcon(bool running)
{
    if (!running) {
        // Resetting the unique pointer destroys the icon.
        TrayIcon.reset();
        return;
    }
    if (!TrayIcon) {
        // The icon is made once per running stretch; later running statuses only refresh it.
        TrayIcon = m_controller->Windows->createDownloadTrayIcon(Job);
        TrayIcon->setHint(DisplayName(Job));
        TPluginDownload *download = Job;
        // The handler captures the download, not this notifier.
        TrayIcon->setOnClick([download](DownloadTrayIconInterface::Button button) {
            // The right button opens the menu, which the icon binds to the
            // download itself.
            if (button == DownloadTrayIconInterface::LeftButton)
                download->ShowProperties();
        });
        // Clearing LastIcon makes the new icon get its image even if the source equals the
        // previous icon's.
        LastIcon.clear();
    }
    updateTrayImage();
    TrayIcon->activate();
}

void TSHostNotifier::updateTrayImage()
{
    // For example, progress -5 shows "0%" and 130 shows "100%".
    const int percent = std::clamp(Job->GetProgress(), 0, 100);
    TrayIcon->setHint(DisplayName(Job) + QStringLiteral(" - ") + QString::number(percent) + QLatin1Char('%'));

    QString folder;
    const QString skin = m_controller->Skins ? m_controller->Skins->Down : QString();
    if (!skin.isEmpty()) {
        folder = TSUtils::safeChildPath(ProgramFolder::filePath(QStringLiteral("Skins/Downloads")), skin);
        // A skin name that gives no safe child path, or no existing directory, falls back to the
        // built-in images.
        if (!folder.isEmpty() && !QFileInfo(folder).isDir())
            folder.clear();
    }
    QString source;
    if (folder.isEmpty()) {
        source = QStringLiteral(":/") + TrayImageName(percent);
    } else {
        source = TraySkinImage(folder + QLatin1Char('/'), percent);
        // A skin with no matching file leaves both the icon's image and LastIcon as they were.
        if (source.isEmpty())
            return;
    }
    // The image is loaded only when the source changes, so repeated progress events at one step do
    // not reload it.
    if (source != LastIcon)
        TrayIcon->setImage(source);
    LastIcon = source;
}

void TSHostNotifier::OnSetValue(const TShortText &Name, const TShortText &Value)
{
    if (!Job)
        return;
    const QString name = Name.toString();
    if (name == QLatin1String("history")) {
        m_controller->History->Add()->SetFromFile(Value.toString());
    } else if (name == QLatin1String("redirect") && Job->Kind == dkHttp) {
        // Redirects are acted on only for HTTP downloads.
        followRedirect(Value.toString());
    }
}

void TSHostNotifier::followRedirect(const QString &url)
{
    const QString scheme = urlScheme(url);
    // HTTP and HTTPS redirects are left to the plug-in.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return;
    if (!RedirectSchemes.contains(scheme)) {
        m_controller->Log(QStringLiteral("Redirect refused ") + url);
        return;
    }
    // The new download keeps the file name, category and priority of the one that was redirected,
    // and starts by itself.
    TDownloadOptions record;
    record.FileName = Job->FileName.toString();
    record.Category = Job->GetValue(QStringLiteral("category"));
    record.Priority = Job->Priority;
    record.AutoStart = true;
    // An address handed over by a server is never opened by itself.
    record.AutoExecute = false;
    m_controller->AddDownload(url, QString(), &record, {}, nullptr);
}

QString TSHostNotifier::DisplayName(TPluginDownload *download)
{
    // For example, title "Weekly" and name "post1" give "Weekly (post1) ", with a trailing space.
    if (download->Kind == dkNews)
        return download->GetValue(QStringLiteral("title")) + QStringLiteral(" (") + download->GetName() + QStringLiteral(") ");
    return download->GetName();
}

QString TSHostNotifier::TrayImageName(int percent)
{
    int step = 100;
    if (percent < 100)
        step = percent >= 91 ? 91 : std::max(percent, 0) / 7 * 7;
    return QStringLiteral("DOWN%1").arg(step, 3, 10, QLatin1Char('0'));
}

QString TSHostNotifier::TraySkinImage(const QString &folder, int percent)
{
    const QString plain = folder + QString::number(percent) + QStringLiteral(".ico");
    if (QFileInfo::exists(plain))
        return plain;
    // For 42, after "42.ico" come "042.ico", "041.ico", and so on down to "000.ico".
    for (int p = percent; p >= 0; --p) {
        const QString file = folder + QStringLiteral("%1.ico").arg(p, 3, 10, QLatin1Char('0'));
        if (QFileInfo::exists(file))
            return file;
    }
    return QString();
}
