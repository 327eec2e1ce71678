/*
 * Gives the program a set of windows that shows nothing: called() notes every WindowServices call
 * in Calls as its name, followed by ": " and its text where it has one. A call that waits for the
 * user takes its answer from the matching std::function member. Where that member is unset,
 * unanswered() also notes the entry in Unanswered, warns, and the call returns a refusal.
 * createAddDownloadDialog hands out a HeadlessAddDownloadDialog whose Answer reaches back into
 * these windows' AddDownload member. texts() reads the notes back by call name.
 */
#include "core/headlesswindows.h"

#include "core/engine/project.h"
#include "core/sucker.h"

// --- Add-download prompt --------------------------------------------------------

void HeadlessAddDownloadDialog::SetParams(const TDownloadOptions &options)
{
    // Only login, password, referer and the two auto flags are copied here. File name and priority
    // come through their own setters, and Category and Mirrors keep whatever fields already held.
    fields.Login = options.Login;
    fields.Password = options.Password;
    fields.Referer = options.Referer;
    fields.AutoStart = options.AutoStart;
    fields.AutoExecute = options.AutoExecute;
}

void HeadlessAddDownloadDialog::setUrl(const QString &value)
{
    url = value;
}

void HeadlessAddDownloadDialog::SetFileName(const QString &path)
{
    fields.FileName = path;
}

void HeadlessAddDownloadDialog::setReferer(const QString &referer)
{
    fields.Referer = referer;
}

QString HeadlessAddDownloadDialog::referer() const
{
    return fields.Referer;
}

void HeadlessAddDownloadDialog::SetPriority(int priority)
{
    // The value is cut to 8 bits by quint8; for example, 3 stays 3 but 300 becomes 44.
    fields.Priority = quint8(priority);
}

void HeadlessAddDownloadDialog::setUseSameParamsEnabled(bool enabled)
{
    useSameParamsEnabled = enabled;
}

int HeadlessAddDownloadDialog::exec()
{
    // Without an Answer the prompt ends as Cancel, as a user closing it would.
    return Answer ? Answer(*this) : Cancel;
}

void HeadlessAddDownloadDialog::GetParams(TDownloadOptions &options) const
{
    // Remember is 1 only when the controller enabled the option and the answer also ticked
    // useSameParams; otherwise it is 0.
    options.Remember = useSameParamsEnabled && useSameParams ? 1 : 0;
    // Everything in fields goes back, so Category and Mirrors set by an answer reach the caller
    // too.
    options.FileName = fields.FileName;
    options.Category = fields.Category;
    options.Referer = fields.Referer;
    options.Login = fields.Login;
    options.Password = fields.Password;
    options.Priority = fields.Priority;
    options.AutoStart = fields.AutoStart;
    options.AutoExecute = fields.AutoExecute;
    options.Mirrors = fields.Mirrors;
}

// --- Download tray icon -------------------------------------------------------

void HeadlessDownloadTrayIcon::click(Button button) const
{
    // A click made before any handler is set does nothing.
    if (m_click)
        m_click(button);
}

// --- Windows ----------------------------------------------------------------

void HeadlessWindows::called(const QString &call, const QString &text)
{
    // For example, called("ask", "Delete?") stores "ask: Delete?", while called("beep") stores
    // just "beep".
    Calls.append(text.isEmpty() ? call : call + QStringLiteral(": ") + text);
}

void HeadlessWindows::unanswered(const QString &call, const QString &text)
{
    // The entry has the same form as in Calls, so the two lists can be compared directly.
    const QString entry = text.isEmpty() ? call : call + QStringLiteral(": ") + text;
    Unanswered.append(entry);
    qWarning("No answer set for the windows' call %s", qUtf8Printable(entry));
}

QStringList HeadlessWindows::texts(const QString &call) const
{
    // The prefix includes ": ", so texts("ask") does not pick up "askAddAgain: x". With Calls
    // ["beep", "ask: A", "ask", "ask: B"], texts("ask") gives ["A", "", "B"]. A call noted without
    // text still counts, as an empty string.
    const QString prefix = call + QStringLiteral(": ");
    QStringList found;
    for (const QString &entry : Calls) {
        if (entry == call)
            found.append(QString());
        else if (entry.startsWith(prefix))
            found.append(entry.mid(prefix.size()));
    }
    return found;
}

void HeadlessWindows::showMessage(const QString &text)
{
    called(QStringLiteral("showMessage"), text);
}

bool HeadlessWindows::ask(const QString &question)
{
    // The question is noted before any answer is sought, so Calls holds answered and unanswered
    // questions alike.
    called(QStringLiteral("ask"), question);
    if (Ask)
        return Ask(question);
    unanswered(QStringLiteral("ask"), question);
    // With no answer set, the question counts as answered No.
    return false;
}

void HeadlessWindows::beep()
{
    called(QStringLiteral("beep"));
}

void HeadlessWindows::showHint(const QString &title, const QString &text, int)
{
    // Title and text are joined with " - " into one entry; the auto-close time is not kept.
    called(QStringLiteral("showHint"), title + QStringLiteral(" - ") + text);
}

void HeadlessWindows::saveProgress(const QString &caption, int, int)
{
    called(QStringLiteral("saveProgress"), caption);
}

void HeadlessWindows::traySetActive(bool active)
{
    called(QStringLiteral("traySetActive"), active ? QStringLiteral("on") : QStringLiteral("off"));
    // The tray counts as active only where the desktop has one. With TrayAvailable false,
    // traySetActive(true) notes "traySetActive: on" but trayActive() stays false, so
    // trayCanShowBalloons stays false as well.
    m_trayActive = active && TrayAvailable;
}

void HeadlessWindows::trayShowBalloon(const QString &title, const QString &text, int, TBalloonIcon)
{
    called(QStringLiteral("trayShowBalloon"), title + QStringLiteral(" - ") + text);
}

void HeadlessWindows::traySetIcon(const QIcon &)
{
    called(QStringLiteral("traySetIcon"));
}

void HeadlessWindows::traySetPopup(QObject *)
{
    called(QStringLiteral("traySetPopup"));
}

void HeadlessWindows::traySetHint(const QString &hint)
{
    called(QStringLiteral("traySetHint"), hint);
}

void HeadlessWindows::traySetOnClick(std::function<void()> handler)
{
    called(QStringLiteral("traySetOnClick"));
    // The handler is only stored, not run; a test plays a click by calling TrayClick.
    TrayClick = std::move(handler);
}

void HeadlessWindows::traySetOnDblClick(std::function<void()> handler)
{
    called(QStringLiteral("traySetOnDblClick"));
    TrayDblClick = std::move(handler);
}

void HeadlessWindows::hideApplication()
{
    called(QStringLiteral("hideApplication"));
}

void HeadlessWindows::minimizeApplication()
{
    called(QStringLiteral("minimizeApplication"));
}

void HeadlessWindows::bringApplicationToFront()
{
    called(QStringLiteral("bringApplicationToFront"));
}

void HeadlessWindows::showProjectTerminate(TSProject *)
{
    called(QStringLiteral("showProjectTerminate"));
}

void HeadlessWindows::showProjectFailures(TSProject *project)
{
    // A null project is noted as just "showProjectFailures".
    called(QStringLiteral("showProjectFailures"), project ? project->File : QString());
}

void HeadlessWindows::restoreApplication()
{
    called(QStringLiteral("restoreApplication"));
}

std::unique_ptr<AddDownloadDialogInterface> HeadlessWindows::createAddDownloadDialog()
{
    called(QStringLiteral("createAddDownloadDialog"));
    auto prompt = std::make_unique<HeadlessAddDownloadDialog>();
    // Answer captures this, so exec() consults AddDownload as it stands when the prompt is shown,
    // not when it was made; the prompt relies on these windows still existing then.
    prompt->Answer = [this](HeadlessAddDownloadDialog &shown) {
        if (AddDownload)
            return AddDownload(shown);
        // The Unanswered entry is named after the answer member, "addDownload", with the address
        // as its text, unlike the "createAddDownloadDialog" entry in Calls.
        unanswered(QStringLiteral("addDownload"), shown.url);
        return int(AddDownloadDialogInterface::Cancel);
    };
    return prompt;
}

std::unique_ptr<DownloadTrayIconInterface> HeadlessWindows::createDownloadTrayIcon(TPluginDownload *)
{
    called(QStringLiteral("createDownloadTrayIcon"));
    return std::make_unique<HeadlessDownloadTrayIcon>();
}

void HeadlessWindows::playAgentScript(const QString &fileName, const QString &language, QObject *)
{
    // The file name and the language are joined by one space.
    called(QStringLiteral("playAgentScript"), fileName + QLatin1Char(' ') + language);
}

void HeadlessWindows::openDocument(const QString &fileName)
{
    called(QStringLiteral("openDocument"), fileName);
}

TReopenChoice HeadlessWindows::askProjectReopen(const QString &fileName, const QString &warning)
{
    called(QStringLiteral("askProjectReopen"), fileName);
    if (ProjectReopen)
        return ProjectReopen(fileName, warning);
    unanswered(QStringLiteral("askProjectReopen"), fileName);
    // Only Accepted is set; every other member keeps TReopenChoice's own defaults.
    TReopenChoice cancel;
    cancel.Accepted = false;
    return cancel;
}

void HeadlessWindows::restore()
{
    called(QStringLiteral("restore"));
}

void HeadlessWindows::newJob()
{
    called(QStringLiteral("newJob"));
}

void HeadlessWindows::downloadWebsite(const QString &url)
{
    called(QStringLiteral("downloadWebsite"), url);
}

void HeadlessWindows::downloadFtp(const QString &url)
{
    called(QStringLiteral("downloadFtp"), url);
}

void HeadlessWindows::selectViewForUrl(const QString &url)
{
    called(QStringLiteral("selectViewForUrl"), url);
}

void HeadlessWindows::showOptions(int page)
{
    called(QStringLiteral("showOptions"), QString::number(page));
}

void HeadlessWindows::updateFromOptions()
{
    called(QStringLiteral("updateFromOptions"));
}

bool HeadlessWindows::openProject(const QString &fileName)
{
    called(QStringLiteral("openProject"), fileName);
    // Returns false while the global Sucker is unset; otherwise the result is whatever the
    // controller's OpenProject returns.
    return Sucker && Sucker->OpenProject(fileName, true);
}

void HeadlessWindows::addForm(QWidget *)
{
    called(QStringLiteral("addForm"));
}

void HeadlessWindows::removeForm(QWidget *)
{
    called(QStringLiteral("removeForm"));
}

bool HeadlessWindows::confirmUrls(const QString &urls, const QString &projectName, QStringList *ticked)
{
    // Only the project name is noted, not the address list.
    called(QStringLiteral("confirmUrls"), projectName);
    if (ConfirmUrls)
        return ConfirmUrls(urls, projectName, ticked);
    unanswered(QStringLiteral("confirmUrls"), projectName);
    return false;
}

void HeadlessWindows::showAddFilter(const QString &url)
{
    called(QStringLiteral("showAddFilter"), url);
}

TAddPopupAnswer HeadlessWindows::askAddPopup()
{
    called(QStringLiteral("askAddPopup"));
    if (AddPopup)
        return AddPopup();
    unanswered(QStringLiteral("askAddPopup"), QString());
    // The refusal here is a default-built TAddPopupAnswer.
    return TAddPopupAnswer();
}

int HeadlessWindows::askAddAgain(const QString &url, bool inQueue)
{
    called(QStringLiteral("askAddAgain"), url);
    if (AddAgain)
        return AddAgain(url, inQueue);
    unanswered(QStringLiteral("askAddAgain"), url);
    // AddCancel is the add-again question's refusal.
    return AddCancel;
}

void HeadlessWindows::showAddUrls(const QString &text)
{
    called(QStringLiteral("showAddUrls"), text);
}
