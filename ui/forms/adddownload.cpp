/*
 * Runs the dialog that takes a new download's options. The controller fills it with SetParams,
 * setUrl, SetFileName and the like, runs exec, and reads the answers back with GetParams. A second
 * page finds mirrors: a search downloads a result page through SivanoCore, while a TSearchNotifier
 * relays progress, log lines and the end of the search back to the form. Links that name the same
 * file in the same scheme family become checkable rows, which are pinged one at a time through an
 * IcmpPinger and then sorted by reply time. The form and its live notifier point at each other,
 * and each side clears the other's pointer when it lets go.
 */
#include "ui/forms/adddownload.h"

#include "base/commatext.h"
#include "base/htmlparser.h"
#include "base/utils.h"
#include "contract/plugindownload.h"
#include "contract/sivanocore.h"
#include "core/engine/historycats.h"
#include "core/options.h"
#include "core/sivano.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "platform/icmppinger.h"
#include "ui/chooser.h"

#include "ui_adddownload.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <climits>

namespace {

// The part after the last folder separator of a path.
QString fileNameOf(const QString &path)
{
    // lastIndexOf gives -1 when there is no separator, so the whole path is then the name.
    const qsizetype last = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(last + 1);
}

// The part up to the last folder separator, without it.
QString folderOf(const QString &path)
{
    const qsizetype last = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return last < 0 ? QString() : path.left(last);
}

// folder + "/" + name, whatever separator folder ends with.
QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    // Example: "C:\dl" and "a.zip" give "C:\dl/a.zip".
    return folder + QLatin1Char('/') + name;
}

// A recent folder as the drop-down shows and compares it.
QString cleanFolder(const QString &folder)
{
    QString f = folder;
    // Trailing separators are removed, but a lone "/" stays; "D:\dl\" becomes "D:\dl".
    while (f.size() > 1 && (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\'))))
        f.chop(1);
    return f;
}

// The extension of a file name with its dot; empty without one.
QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Example: "a.tar.gz" gives ".gz", and a name without a dot gives an empty string.
    return dot < 0 ? QString() : name.mid(dot);
}

// Addresses of the same family find each other's mirrors: an https mirror
// serves an http download as well.
QString schemeFamily(const QString &url)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return QString();
    const QString scheme = url.left(colon).toLower();
    return scheme == QLatin1String("https") ? QStringLiteral("http") : scheme;
}

int pingValue(const QTreeWidgetItem *item)
{
    bool ok = false;
    const int value = item->text(1).toInt(&ok);
    // A ping column that is not a number sorts after every timed row.
    return ok ? value : INT_MAX;
}

QStringList &searchAddresses()
{
    // The list is shared by every form for the whole run; SetSearchAddresses replaces it, and the
    // drop-down's index picks an entry from it.
    static QStringList addresses{QLatin1String(TfoAddDownload::FileSearchAddress),
                                 QLatin1String(TfoAddDownload::FtpSearchAddress)};
    return addresses;
}

} // namespace

// --- TSearchNotifier ----------------------------------------------------------

TSearchNotifier::TSearchNotifier(TfoAddDownload *form)
    : Form(form)
{
    Events = 40;
}

TSearchNotifier::~TSearchNotifier()
{
    // The form may already point at a newer search, so its pointer is cleared only when it points
    // at this notifier.
    if (Form && Form->m_searchNotifier == this)
        Form->m_searchNotifier = nullptr;
}

void TSearchNotifier::OnProgress(qint64 Position, qint64)
{
    // A page far larger than any result list is not one: stop fetching it.
    if (Form && Position > TfoAddDownload::MaxSearchPageBytes && Job)
        Form->releaseSearch();
}

void TSearchNotifier::OnComplete(const QByteArray &Data)
{
    // The parser never sees more than MaxSearchPageBytes.
    if (Form)
        Form->SearchComplete(Data.left(TfoAddDownload::MaxSearchPageBytes));
}

void TSearchNotifier::OnStatus(quint8 Status)
{
    // Only a failure is passed on; other statuses change nothing on the form.
    if (!Form || Status != dsFailed)
        return;
    Form->SearchFailed(Reason);
}

void TSearchNotifier::OnLog(const TShortText &Text)
{
    // Lines marked "<" give the reason of a failure; the others say what
    // the download does, "trying again" among them.
    QString line = Text.toString().left(300);
    if (line.startsWith(QLatin1Char('<'))) {
        line.remove(0, 1);
        Reason = line;
    }
    if (Form)
        Form->SearchLine(line);
}

// --- TfoAddDownload -----------------------------------------------------------

TfoAddDownload::TfoAddDownload(QWidget *parent)
    : TSForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::TfoAddDownload>())
{
    ui->setupUi(this);
    // The dialog takes the size of its layout and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ui->UrlBox->setMinimumWidth(380);
    ui->MirrorsList->setMinimumHeight(200);
    ui->MirrorsList->header()->resizeSection(0, 300);
    ui->MirrorButton->setText(Strings::AddMirrors);
    // Index 2 is the middle of the five priorities, since GetPriority maps index i to priority i +
    // 1.
    ui->Priority->setCurrentIndex(2);
    ui->SearchBox->addItems({tr("File mirrors (http and ftp)"), tr("FTP search (ftp only)")});
    ui->SearchBox->setCurrentIndex(0);
    ui->Pages->setCurrentWidget(ui->GeneralPage);
    fillRecentFolders();

    // An empty first entry stands for no category; SetFileName and CategoryBoxChange skip index 0.
    ui->CategoryBox->addItem(QString());
    if (Sucker && Sucker->HistoryCats) {
        for (int i = 0; i < Sucker->HistoryCats->Count(); ++i) {
            const TSHistoryCategory *category = Sucker->HistoryCats->GetItem(i);
            // The list is copied: categories edited meanwhile change nothing here.
            ui->CategoryBox->addItem(category->Name, QStringList{category->Extensions, category->GetDir()});
        }
    }
    // With no categories only the blank entry is left, so the box is emptied and disabled, and
    // GetParams then sends no category.
    if (ui->CategoryBox->count() == 1) {
        ui->CategoryBox->clear();
        ui->CategoryBox->setEnabled(false);
    }

    m_fileTimer = new QTimer(this);
    m_fileTimer->setSingleShot(true);
    // A short single-shot delay, used by FileBoxSelect.
    m_fileTimer->setInterval(100);
    connect(m_fileTimer, &QTimer::timeout, this, &TfoAddDownload::FileTimerTimer);

    connect(ui->FileBoxButton, &QToolButton::clicked, this, &TfoAddDownload::FileBoxButtonClick);
    connect(ui->FileBox, &QComboBox::activated, this, &TfoAddDownload::FileBoxSelect);
    connect(ui->CategoryBox, &QComboBox::activated, this, &TfoAddDownload::CategoryBoxChange);
    connect(ui->MirrorButton, &QPushButton::clicked, this, &TfoAddDownload::MirrorButtonClick);
    connect(ui->SearchButton, &QPushButton::clicked, this, &TfoAddDownload::SearchButtonClick);
    connect(ui->OkButton, &QPushButton::clicked, this, [this] { done(Ok); });
    connect(ui->CancelButton, &QPushButton::clicked, this, [this] { done(Cancel); });
    connect(ui->IgnoreButton, &QPushButton::clicked, this, [this] { done(Ignore); });

    SetPinger(new IcmpPinger);

    m_actHelp = new QAction(this);
    m_actHelp->setObjectName(QStringLiteral("actHelp"));
    m_actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    m_actHelp->setShortcutContext(Qt::WindowShortcut);
    connect(m_actHelp, &QAction::triggered, this, &TfoAddDownload::actHelpExecute);
    addAction(m_actHelp);
}

TfoAddDownload::~TfoAddDownload()
{
    // The filter is removed even if setTopMost never turned it off. Pinging and the search are
    // stopped so that no late reply reaches the form.
    qApp->removeEventFilter(this);
    stopPinging();
    releaseSearch();
}

void TfoAddDownload::SetPinger(IcmpPinger *pinger)
{
    // Any previous pinger is cancelled and deleted first, and a ping still in flight is forgotten.
    if (m_pinger) {
        m_pinger->cancel();
        delete m_pinger;
    }
    m_pinger = pinger;
    m_pinging = false;
    if (!m_pinger)
        return;
    // The pinger is parented to the form, so it is deleted with the form unless it is replaced
    // first.
    m_pinger->setParent(this);
    connect(m_pinger, &IcmpPinger::replied, this, &TfoAddDownload::PingReplied);
    connect(m_pinger, &IcmpPinger::failed, this, &TfoAddDownload::PingFailed);
}

// --- What the controller calls --------------------------------------------------

void TfoAddDownload::SetParams(const TDownloadOptions &options)
{
    ui->Login->setText(options.Login);
    ui->Password->setText(options.Password);
    ui->Referer->setText(options.Referer);
    ui->AutoStart->setChecked(options.AutoStart);
    ui->AutoExecute->setChecked(options.AutoExecute);
}

void TfoAddDownload::setUrl(const QString &value)
{
    ui->UrlBox->setText(value);
    UrlChanged();
}

void TfoAddDownload::UrlChanged()
{
    const QString url = ui->UrlBox->text();
    const QString lower = url.toLower();
    // Mirrors can be searched only for http, https and ftp addresses, matched case-insensitively.
    ui->MirrorButton->setEnabled(lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))
                                 || lower.startsWith(QLatin1String("ftp://")));
    // A login already typed or set is kept. Otherwise the first login stored during this run under
    // the same key fills both fields.
    if (!ui->Login->text().isEmpty() || !ui->Password->text().isEmpty())
        return;
    const QString key = UrlPassKey(url);
    for (const TUrlPass &pass : std::as_const(UrlPasses())) {
        if (pass.Host == key) {
            ui->Login->setText(pass.Login);
            ui->Password->setText(pass.Password);
            return;
        }
    }
}

void TfoAddDownload::SetFileName(const QString &value)
{
    QString path = value;
    // A folder or an empty name gets "index.htm", so "dl/" becomes "dl/index.htm".
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        path += QLatin1String("index.htm");
    const QString name = fileNameOf(path);
    const QString extension = extensionOf(name);
    // The first category whose extension list holds the name's extension is selected and, if that
    // category has a folder, the file moves there. A name without an extension matches no
    // category.
    for (int i = 1; i < ui->CategoryBox->count() && !extension.isEmpty(); ++i) {
        const QStringList category = ui->CategoryBox->itemData(i).toStringList();
        if (!TSucker::ExtensionInList(extension, category.value(0)))
            continue;
        ui->CategoryBox->setCurrentIndex(i);
        if (!category.value(1).isEmpty())
            path = joinPath(category.value(1), name);
        break;
    }
    ui->FileBox->setEditText(path);
    m_filePath = path;
    // From now on, a change of category may move the file.
    m_noFileYet = false;
}

void TfoAddDownload::setReferer(const QString &value)
{
    ui->Referer->setText(value);
}

QString TfoAddDownload::referer() const
{
    return ui->Referer->text();
}

void TfoAddDownload::SetPriority(int priority)
{
    // Priorities outside 1 to 5 leave the box as it is.
    if (priority >= 1 && priority <= 5)
        ui->Priority->setCurrentIndex(priority - 1);
}

int TfoAddDownload::GetPriority() const
{
    const int index = ui->Priority->currentIndex();
    // No selection, or an index outside 0 to 4, reads as priority 5.
    return index >= 0 && index <= 4 ? index + 1 : 5;
}

void TfoAddDownload::setUseSameParamsEnabled(bool enabled)
{
    ui->UseSameParams->setEnabled(enabled);
}

int TfoAddDownload::exec()
{
    const int result = TSForm::exec();
    // Any other result counts as Cancel.
    return result == Ok || result == Ignore ? result : Cancel;
}

void TfoAddDownload::GetParams(TDownloadOptions &options) const
{
    options.Priority = quint8(GetPriority());
    options.FileName = ui->FileBox->currentText();
    options.Login = ui->Login->text();
    options.Password = ui->Password->text();
    options.Referer = ui->Referer->text();
    options.Category = ui->CategoryBox->isEnabled() ? ui->CategoryBox->currentText() : QString();
    options.AutoStart = ui->AutoStart->isChecked();
    options.AutoExecute = ui->AutoExecute->isChecked();
    // Remember counts only while the box is enabled, whatever its check state.
    options.Remember = ui->UseSameParams->isEnabled() && ui->UseSameParams->isChecked() ? 1 : 0;
    QStringList mirrors;
    for (int i = 0; i < ui->MirrorsList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ui->MirrorsList->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            mirrors.append(item->text(0));
    }
    // Only checked rows are included, joined with commas in list order.
    options.Mirrors = mirrors.join(QLatin1Char(','));
    // Only added, never replaced: the first login typed for a site is the
    // one offered for it later.
    if (!options.Login.isEmpty() || !options.Password.isEmpty())
        UrlPasses().append(TUrlPass{UrlPassKey(ui->UrlBox->text()), options.Login, options.Password});
}

// --- Logins of this run -----------------------------------------------------------

QList<TUrlPass> &TfoAddDownload::UrlPasses()
{
    static QList<TUrlPass> passes;
    return passes;
}

QString TfoAddDownload::UrlPassKey(const QString &url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    // Addresses that do not parse, or that lack a scheme or a host, are keyed by their lower-cased
    // text.
    if (!parsed.isValid() || scheme.isEmpty() || parsed.host().isEmpty())
        return url.toLower();
    int defaultPort = -1;
    if (scheme == QLatin1String("http"))
        defaultPort = 80;
    else if (scheme == QLatin1String("https"))
        defaultPort = 443;
    else if (scheme == QLatin1String("ftp"))
        defaultPort = 21;
    return scheme + QLatin1String("://") + parsed.host().toLower() + QLatin1Char(':')
           + QString::number(parsed.port(defaultPort));
}

// --- File box -----------------------------------------------------------------

void TfoAddDownload::fillRecentFolders()
{
    ui->FileBox->clear();
    if (!Sucker || !Sucker->Options)
        return;
    const QStringList folders = CommaText::split(Sucker->Options->GetStr(optDownloadPaths));
    for (const QString &folder : folders) {
        // Empty entries are skipped, and at most MaxRecentFolders are shown.
        if (!folder.isEmpty() && ui->FileBox->count() < MaxRecentFolders)
            ui->FileBox->addItem(cleanFolder(folder));
    }
}

void TfoAddDownload::storeRecentFolders()
{
    QStringList folders;
    for (int i = 0; i < ui->FileBox->count(); ++i)
        folders.append(ui->FileBox->itemText(i));
    if (Sucker && Sucker->Options)
        Sucker->Options->SetStr(optDownloadPaths, CommaText::join(folders));
}

QString TfoAddDownload::fileNamePart() const
{
    return fileNameOf(ui->FileBox->currentText());
}

void TfoAddDownload::FileBoxButtonClick()
{
    // Top-most is turned off so the save dialog is not hidden behind this window; it is turned
    // back on only while the form is still shown.
    setTopMost(false);
    const QString text = ui->FileBox->currentText();
    FileRequest request;
    request.Caption = Strings::BoxSaveAs;
    request.Folder = folderOf(text);
    // When the box has no folder, the default download folder is offered.
    if (request.Folder.isEmpty() && Sucker && Sucker->Options)
        request.Folder = Sucker->Options->GetStr(optDownloadDir);
    request.FileName = fileNameOf(text);
    const QString extension = extensionOf(request.FileName);
    // Example: "a.zip" gives the filter "*.zip (*.zip)" and the suffix "zip"; a lone "." adds
    // neither.
    if (extension.size() > 1) {
        request.Filters = {QLatin1Char('*') + extension + QLatin1String(" (*") + extension + QLatin1Char(')')};
        request.DefaultSuffix = extension.mid(1);
    }
    const QString chosen = Chooser::current().saveFile(this, request);
    if (!chosen.isEmpty()) {
        ui->FileBox->setEditText(chosen);
        m_filePath = chosen;
        const QString folder = cleanFolder(QFileInfo(chosen).path());
        // A new folder goes to the top of the list and the oldest entries beyond MaxRecentFolders
        // drop off. The list is saved either way.
        if (ui->FileBox->findText(folder, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) {
            ui->FileBox->insertItem(0, folder);
            while (ui->FileBox->count() > MaxRecentFolders)
                ui->FileBox->removeItem(ui->FileBox->count() - 1);
            // Inserting must not change the text the user just chose.
            ui->FileBox->setEditText(chosen);
        }
        storeRecentFolders();
    }
    if (isVisible())
        setTopMost(true);
}

void TfoAddDownload::FileBoxSelect(int index)
{
    if (index < 0)
        return;
    // Example: choosing "D:/music" while m_filePath is "C:/dl/a.mp3" gives "D:/music/a.mp3".
    m_pendingText = joinPath(ui->FileBox->itemText(index), fileNameOf(m_filePath));
    // The drop-down writes its entry once it closes; the timer writes ours
    // after that.
    m_fileTimer->start();
}

void TfoAddDownload::FileTimerTimer()
{
    m_fileTimer->stop();
    // Index -1 detaches the text from the entries before our text is written.
    ui->FileBox->setCurrentIndex(-1);
    ui->FileBox->setEditText(m_pendingText);
}

void TfoAddDownload::CategoryBoxChange(int index)
{
    // While m_noFileYet holds, or for the blank entry, the path stays as it is.
    if (m_noFileYet || index <= 0)
        return;
    const QString folder = ui->CategoryBox->itemData(index).toStringList().value(1);
    if (folder.isEmpty())
        return;
    // Only the folder changes; the file name in m_filePath is kept.
    m_filePath = joinPath(folder, fileNameOf(m_filePath));
    ui->FileBox->setEditText(m_filePath);
}

// --- Mirror page ---------------------------------------------------------------------

void TfoAddDownload::MirrorButtonClick()
{
    // One button flips between the two pages, and its caption names the other page.
    if (ui->Pages->currentWidget() == ui->GeneralPage) {
        ui->Pages->setCurrentWidget(ui->MirrorPage);
        ui->MirrorButton->setText(Strings::AddOptions);
    } else {
        ui->Pages->setCurrentWidget(ui->GeneralPage);
        ui->MirrorButton->setText(Strings::AddMirrors);
    }
}

QStringList TfoAddDownload::SearchAddresses()
{
    return searchAddresses();
}

void TfoAddDownload::SetSearchAddresses(const QStringList &addresses)
{
    searchAddresses() = addresses;
}

void TfoAddDownload::releaseSearch()
{
    // Both links are cut before the stop, so any call the stopping download makes back into the
    // notifier no longer reaches the form.
    TSearchNotifier *notifier = m_searchNotifier;
    if (!notifier)
        return;
    m_searchNotifier = nullptr;
    notifier->Form = nullptr;
    // The download may free itself and its notifier while it stops.
    if (TPluginDownload *job = notifier->Job)
        job->SetStatus(dcStop);
}

void TfoAddDownload::SearchButtonClick()
{
    // A running search is dropped before a new one starts.
    releaseSearch();
    const QString name = fileNamePart();
    if (name.isEmpty())
        return;
    // The drop-down index picks the address; an index past the list gives an empty address and no
    // search.
    const QString address = SearchAddresses().value(ui->SearchBox->currentIndex());
    if (address.isEmpty())
        return;
    // Encoded whole: "&", "#", "?" or "%" in a name cannot change the query.
    QString url = address;
    const qsizetype at = url.indexOf(QLatin1String("%file%"));
    if (at >= 0)
        url.replace(at, 6, QString::fromLatin1(QUrl::toPercentEncoding(name)));
    auto *notifier = new TSearchNotifier(this);
    m_searchNotifier = notifier;
    ui->SearchStatus->setText(Strings::MirrorSearching);
    // Without SivanoCore no download is made, and the failure branch runs.
    TPluginDownload *download = SivanoCore ? SivanoCore->AddDirectDownloadFreezed(TShortText(url), notifier) : nullptr;
    if (download) {
        // A search nobody answers is not worth the user's retry count.
        download->SetValue(QStringLiteral("maxretry"), QString::number(SearchTries - 1));
        download->SetStatus(dcStart);
    } else {
        // Never attached, so still ours.
        if (m_searchNotifier == notifier) {
            m_searchNotifier = nullptr;
            notifier->Form = nullptr;
            delete notifier;
        }
        if (Sucker)
            Sucker->Log(tr("Mirror search could not start: ") + url);
        ui->SearchStatus->setText(Strings::formatText(Strings::MirrorUnreached, {url}));
    }
}

void TfoAddDownload::SearchLine(const QString &line)
{
    // Blank log lines leave the last status on show.
    if (!line.trimmed().isEmpty())
        ui->SearchStatus->setText(line);
}

void TfoAddDownload::SearchFailed(const QString &reason)
{
    // The search has ended, so the notifier no longer reaches the form and nothing is stopped when
    // the form closes.
    if (m_searchNotifier) {
        m_searchNotifier->Form = nullptr;
        m_searchNotifier = nullptr;
    }
    // When the log gave no reason, the search address itself is named.
    const QString shown = reason.isEmpty() ? SearchAddresses().value(ui->SearchBox->currentIndex()) : reason;
    ui->SearchStatus->setText(Strings::formatText(Strings::MirrorUnreached, {shown}));
}

void TfoAddDownload::SearchComplete(const QByteArray &page)
{
    // The search is over: nothing to stop when the window closes.
    if (m_searchNotifier) {
        m_searchNotifier->Form = nullptr;
        m_searchNotifier = nullptr;
    }
    THtmlParser parser;
    parser.LoadFromData(page);
    QStringList links;
    parser.GetLinks(links, false);

    const QString name = fileNamePart();
    const QString url = ui->UrlBox->text();
    const QString family = schemeFamily(url);
    // Addresses already listed, from this search or an earlier one, are skipped so each appears
    // only once.
    QSet<QString> listed;
    for (int i = 0; i < ui->MirrorsList->topLevelItemCount(); ++i)
        listed.insert(ui->MirrorsList->topLevelItem(i)->text(0));
    for (const QString &link : std::as_const(links)) {
        if (ui->MirrorsList->topLevelItemCount() >= MaxMirrorRows)
            break;
        // A link is kept only when its scheme family matches the download's, it differs from the
        // download's own address, and it names the same file. The list stops growing at
        // MaxMirrorRows.
        if (family.isEmpty() || schemeFamily(link) != family || link == url || listed.contains(link)
            || TSUtils::UrlExtractFileName(link) != name)
            continue;
        auto *item = new QTreeWidgetItem(ui->MirrorsList, {link, untimed()});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        listed.insert(link);
    }
    const int rows = ui->MirrorsList->topLevelItemCount();
    ui->SearchStatus->setText(rows == 0 ? Strings::MirrorNone
                                        : Strings::formatText(Strings::MirrorFound, {QString::number(rows)}));
    // Pinging carries on from after the last row already pinged, so a second search pings only its
    // new rows.
    PingNextMirror();
}

void TfoAddDownload::PingNextMirror()
{
    // Only one ping runs at a time; the reply handlers call back here for the next row.
    if (m_pinging || !m_pinger)
        return;
    const int rows = ui->MirrorsList->topLevelItemCount();
    // Rows without a host are skipped and stay untimed.
    while (++m_pingIndex < rows) {
        const QString host = QUrl(ui->MirrorsList->topLevelItem(m_pingIndex)->text(0)).host();
        if (host.isEmpty())
            continue;
        m_pinging = true;
        m_pinger->ping(host, PingTimeoutMs);
        return;
    }
    // When all rows are done, the index rests on the last row so later rows start after it, and
    // the list is sorted by reply time.
    m_pingIndex = rows - 1;
    SortMirrors();
}

void TfoAddDownload::PingReplied(int ms)
{
    // A reply that arrives after stopPinging or done is ignored.
    if (!m_pinging)
        return;
    m_pinging = false;
    // The row being pinged is at m_pingIndex; if that row is gone, there is nothing to write.
    if (QTreeWidgetItem *item = ui->MirrorsList->topLevelItem(m_pingIndex))
        item->setText(1, QString::number(ms));
    PingNextMirror();
}

void TfoAddDownload::PingFailed()
{
    if (!m_pinging)
        return;
    m_pinging = false;
    // Said once: without an ICMP socket every row fails the same way.
    if (!m_pingErrorLogged && Sucker && !m_pinger->errorString().isEmpty()) {
        m_pingErrorLogged = true;
        Sucker->Log(m_pinger->errorString());
    }
    PingNextMirror();
}

void TfoAddDownload::SortMirrors()
{
    QList<QTreeWidgetItem *> items;
    // Rows are taken out and put back to reorder them. The stable sort keeps search order among
    // equal times and among untimed rows.
    while (ui->MirrorsList->topLevelItemCount() > 0)
        items.append(ui->MirrorsList->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(),
                     [](const QTreeWidgetItem *a, const QTreeWidgetItem *b) { return pingValue(a) < pingValue(b); });
    ui->MirrorsList->addTopLevelItems(items);
}

void TfoAddDownload::stopPinging()
{
    if (m_pinger)
        m_pinger->cancel();
    m_pinging = false;
}

// --- Showing and closing ---------------------------------------------------------

void TfoAddDownload::showEvent(QShowEvent *event)
{
    TSForm::showEvent(event);
    // Only a show made by the program centres the window, not one made by the window system, such
    // as a restore.
    if (event->spontaneous())
        return;
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    setTopMost(true);
}

void TfoAddDownload::done(int result)
{
    // A late echo or search page finds nothing to write into.
    stopPinging();
    releaseSearch();
    // Top-most is dropped before the dialog closes, which also removes the event filter.
    setTopMost(false);
    TSForm::done(result);
}

void TfoAddDownload::setTopMost(bool on)
{
    // Repeated calls change nothing, so the filter is installed at most once.
    if (m_topMost == on)
        return;
    m_topMost = on;
    // Through the native window: changing the widget's flags would hide it
    // and end the modal loop.
    if (QWindow *window = windowHandle())
        window->setFlag(Qt::WindowStaysOnTopHint, on);
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TfoAddDownload::eventFilter(QObject *watched, QEvent *event)
{
    // The first mouse move over any widget of this window drops top-most, so it holds only until
    // the user reaches the form.
    if (m_topMost && event->type() == QEvent::MouseMove && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this)
        setTopMost(false);
    // The event is never consumed here.
    return TSForm::eventFilter(watched, event);
}

void TfoAddDownload::actHelpExecute()
{
    if (Sucker)
        Sucker->ExecAgent(QStringLiteral("Main_AddDownload"), this);
}
