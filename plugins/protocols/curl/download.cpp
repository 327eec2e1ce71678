#include "download.h"

#include "contract/notifier.h"
#include "base/datecodec.h"
#include "base/localclock.h"
#include "base/filesafety.h"
#include "base/useragent.h"
#include "base/utils.h"
#include "ftplisting.h"
#include "proxylist.h"
#include "protocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace {

QString pathOf(const QString &url)
{
    QString path = url;
    const qsizetype scheme = path.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        path = path.mid(scheme + 3);
    // An FTP address is a path: "?" and "#" there are part of a name.
    if (url.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
        return path;
    for (const QChar cut : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = path.indexOf(cut);
        if (at >= 0)
            path.truncate(at);
    }
    return path;
}

// Attribute names of stored files are matched ignoring letter case.
QString attributeOf(const QXmlStreamAttributes &attributes, const char *key)
{
    for (const QXmlStreamAttribute &a : attributes)
        if (a.name().compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return a.value().toString();
    return QString();
}

// The details panel's lines kept per download; older ones give way.
constexpr qsizetype kMaxStatusLines = 100;
// The value that keeps a failure's reason across a restart.
const QString FailureValue = QStringLiteral("failure");

// The most missing parts a download keeps. Past it the closest ones are
// joined, and what lay between them is fetched again: a hostile list or a
// file full of zero runs must not turn into thousands of requests.
constexpr qsizetype kMaxMissingParts = 256;

// parts, sorted, apart and of known lengths, with the smallest gaps
// between neighbours closed until at most most are left.
QList<CurlRange> joinedClosest(const QList<CurlRange> &parts, qsizetype most)
{
    if (parts.size() <= most || most < 1)
        return parts;
    QList<qint64> gaps;
    gaps.reserve(parts.size() - 1);
    for (qsizetype i = 1; i < parts.size(); ++i)
        gaps.append(parts[i].start - (parts[i - 1].start + parts[i - 1].length));
    const qsizetype joins = parts.size() - most;
    QList<qint64> order = gaps;
    std::nth_element(order.begin(), order.begin() + (joins - 1), order.end());
    const qint64 widest = order[joins - 1];
    // Every gap narrower than widest is closed, and of those exactly as
    // wide, as many as are still needed.
    qsizetype ties = joins - std::count_if(gaps.cbegin(), gaps.cend(), [widest](qint64 gap) { return gap < widest; });
    QList<CurlRange> joined = {parts.first()};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qint64 gap = gaps[i - 1];
        if (gap < widest || (gap == widest && ties-- > 0))
            joined.last().length = parts[i].start + parts[i].length - joined.last().start;
        else
            joined.append(parts[i]);
    }
    return joined;
}

} // namespace

TCurlDownload::TCurlDownload(TCurlProtocol *plugin, const QString &url)
    : m_plugin(plugin)
{
    Url = url;
    Kind = plugin->traits().kind;
    Status = dsWaiting;
}

TCurlDownload::~TCurlDownload()
{
    *m_alive = false;
    delete m_properties;
    if (m_transfer) {
        m_transfer->disconnect();
        m_transfer->stop();
        // Deleting it inside one of its own signals would pull the object
        // from under Qt; let the event loop do it.
        if (m_callDepth > 0)
            m_transfer->deleteLater();
        else
            delete m_transfer;
        m_transfer = nullptr;
    }
    delete m_notifier;
    if (m_plugin)
        m_plugin->downloadDestroyed(this);
}

bool TCurlDownload::notify(const std::function<void(TNotifier *)> &call)
{
    if (!m_notifier)
        return true;
    const std::shared_ptr<bool> alive = m_alive;
    ++m_callDepth;
    try {
        call(m_notifier);
    } catch (const std::exception &error) {
        if (*alive && m_plugin)
            m_plugin->logException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        if (*alive && m_plugin)
            m_plugin->logException(QStringLiteral("unknown exception in a callback"));
    }
    if (!*alive)
        return false;
    --m_callDepth;
    return true;
}

void TCurlDownload::log(const QString &text, bool detail)
{
    if (m_plugin)
        m_plugin->log(text, detail);
}

bool TCurlDownload::isListing() const
{
    return Kind == dkFtp && pathOf(Url).endsWith(QLatin1Char('/'));
}

bool TCurlDownload::fillingInPlace() const
{
    return Status == dsRunning && m_transfer && m_transfer->resumable() && !m_transfer->staged();
}

// --- figures -----------------------------------------------------------------

QString TCurlDownload::GetTimeLeft()
{
    const qint32 seconds = GetSecondsLeft();
    return seconds < 0 ? QString() : TSUtils::FormatLength(seconds);
}

QString TCurlDownload::GetName()
{
    const QString file = FileName.toString();
    if (!file.isEmpty())
        return QFileInfo(file).fileName();
    return TSUtils::UrlExtractFileName(Url);
}

qint32 TCurlDownload::GetProgress()
{
    if (Status == dsDone)
        return 100;
    if (Size <= 0)
        return 0;
    return qint32(std::clamp<qint64>(Received * 100 / Size, 0, 100));
}

qint64 TCurlDownload::GetSpeed()
{
    return m_transfer ? m_transfer->speed() : 0;
}

qint32 TCurlDownload::GetThreadCount()
{
    return m_transfer ? m_transfer->connectionCount() : 0;
}

qint32 TCurlDownload::GetDuration()
{
    qint64 msecs = m_elapsedBefore;
    if (m_transfer && m_clock.isValid())
        msecs += m_clock.elapsed();
    return qint32(msecs / 1000);
}

qint32 TCurlDownload::GetSecondsLeft()
{
    const qint64 speed = GetSpeed();
    if (speed <= 0 || Size <= 0)
        return -1;
    return qint32(std::clamp<qint64>((Size - Received) / speed, 0, INT32_MAX));
}

// --- configuration -----------------------------------------------------------

void TCurlDownload::SetSavePath(const QString &Path)
{
    m_savePath = Path;
}

void TCurlDownload::SetUser(const QString &user)
{
    User = user;
}

void TCurlDownload::SetPassword(const QString &password)
{
    Password = password;
}

void TCurlDownload::SetFileName(const QString &name)
{
    if (name != FileName.toString()) {
        m_missing.clear();
        m_knownSize = -1;
        m_ownsFile = false;
    }
    FileName = name;
    updateOwnedFile();
}

qint64 TCurlDownload::ownOrSetting(const QString &value, const QString &setting, qint64 fallback) const
{
    bool ok = false;
    const qint64 own = m_values.value(value).toLongLong(&ok);
    if (ok)
        return own;
    return m_plugin ? m_plugin->settingInt(setting, fallback) : fallback;
}

void TCurlDownload::ShowProperties()
{
    const std::shared_ptr<bool> alive = m_alive;
    TfoDownloadProperties::Open(m_properties, [this] { return facts(); }, texts(),
                                [this, alive](const TDownloadFacts &edited) {
                                    if (*alive)
                                        applyFacts(edited);
                                });
}

TDownloadFacts TCurlDownload::facts()
{
    TDownloadFacts facts;
    // The login has fields of its own; the address shows without it.
    facts.Url = TSUtils::urlWithoutLogin(Url);
    facts.Referer = m_values.value(QStringLiteral("referer"));
    facts.FileName = FileName.isEmpty() && !KeepInMemory ? GetLocalName(Url) : FileName.toString();
    facts.FileFixed = Status == dsRunning || KeepInMemory;
    qint64 size = m_transfer ? m_transfer->size() : m_knownSize;
    if (size < 0 && Size > 0)
        size = Size;
    facts.Size = size;
    facts.Received = Received;
    facts.Status = Status;
    if (Status == dsFailed || Status == dsStopped)
        facts.Reason = m_values.value(FailureValue);
    QList<CurlRange> missing;
    if (m_transfer && m_transfer->resumable())
        missing = m_transfer->missing();
    else if (!m_transfer)
        missing = m_missing;
    QList<QPair<qint64, qint64>> holes;
    if (Status != dsDone) {
        for (const CurlRange &range : std::as_const(missing))
            holes.append({range.start, range.length});
        // Fetched in one piece: what is not received yet is one hole.
        if (holes.isEmpty() && size > 0 && Received < size)
            holes.append({Received, -1});
    }
    facts.Parts = TDownloadFacts::PartsOf(size, holes);
    facts.User = User.toString();
    facts.Password = Password.toString();
    facts.Priority = Priority;
    facts.ThreadsCount = int(std::clamp<qint64>(ownOrSetting(QStringLiteral("threadscount"), QStringLiteral("ThreadsCount"), 3), 1, 16));
    facts.Retries = int(std::clamp<qint64>(ownOrSetting(QStringLiteral("maxretry"), QStringLiteral("MaxRetry"), 100), 0, 1000000));
    if (RemoteDate > 0)
        facts.ServerDate = DateCodec::fromDays(RemoteDate);
    const QFileInfo file(facts.FileName);
    if (!facts.FileName.isEmpty() && file.isFile())
        facts.FileDate = file.lastModified();
    return facts;
}

void TCurlDownload::applyFacts(const TDownloadFacts &edited)
{
    const TDownloadFacts before = facts();
    if (edited.Referer.isEmpty())
        m_values.remove(QStringLiteral("referer"));
    else
        m_values.insert(QStringLiteral("referer"), edited.Referer);
    if (!before.FileFixed && Status != dsRunning && !edited.FileName.isEmpty()
        && QFileInfo(edited.FileName).absoluteFilePath() != QFileInfo(before.FileName).absoluteFilePath()) {
        // What is already on disk goes along, so the download goes on from
        // there; a name taken by another file leaves it where it is.
        const QString target = QFileInfo(edited.FileName).absoluteFilePath();
        if (m_ownsFile && QFileInfo(before.FileName).isFile() && !QFileInfo::exists(target)
            && QFile::rename(before.FileName, target)) {
            FileName = target;
            updateOwnedFile();
        } else {
            SetFileName(target);
        }
    }
    SetUser(edited.User);
    SetPassword(edited.Password);
    Priority = edited.Priority;
    // Only a value that differs from the settings is the download's own:
    // the others follow the settings when they change.
    const auto keep = [this](const QString &value, const QString &setting, qint64 fallback, int chosen) {
        m_values.remove(value);
        if (ownOrSetting(value, setting, fallback) != chosen)
            m_values.insert(value, QString::number(chosen));
    };
    keep(QStringLiteral("threadscount"), QStringLiteral("ThreadsCount"), 3, edited.ThreadsCount);
    keep(QStringLiteral("maxretry"), QStringLiteral("MaxRetry"), 100, edited.Retries);
    // Changed settings of a download the user keeps are not lost on a crash.
    if (!Project && m_plugin)
        m_plugin->SaveOptions();
}

void TCurlDownload::SetUrl(const QString &url)
{
    if (url == Url)
        return;
    Url = url;
    m_missing.clear();
    m_knownSize = -1;
    m_ownsFile = false;
    updateOwnedFile();
    Size = 0;
    Received = 0;
}

void TCurlDownload::SetNotifier(TNotifier *notifier)
{
    ReplaceNotifier(m_notifier, notifier);
}

void TCurlDownload::SetValue(const QString &Name, const QString &Value)
{
    const QString name = Name.trimmed().toLower();
    // Several cookies and mirrors come one call each.
    if (name == QLatin1String("cookie")) {
        if (!Value.trimmed().isEmpty() && !m_cookies.contains(Value.trimmed()))
            m_cookies.append(Value.trimmed());
        return;
    }
    if (name == QLatin1String("mirror")) {
        m_mirrors.append(Value);
        return;
    }
    if (name == QLatin1String("background")) {
        const QString on = Value.trimmed();
        const bool background = on.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                             || on == QLatin1String("1") || on == QLatin1String("-1");
        if (m_plugin)
            m_plugin->setBackground(this, background);
        else
            m_background = background;
    }
    m_values.insert(name, Value);
}

QString TCurlDownload::GetValue(const QString &Name)
{
    const QString name = Name.trimmed().toLower();
    if (name.startsWith(QLatin1String("status="))) {
        bool ok = false;
        const int index = name.mid(7).toInt(&ok);
        return ok ? m_statusLines.value(index) : QString();
    }
    if (name == QLatin1String("cookie"))
        return m_cookies.join(QStringLiteral("; "));
    if (name == QLatin1String("mirror"))
        return m_mirrors.join(QLatin1Char(','));
    return m_values.value(name);
}

QString TCurlDownload::GetLocalName(const QString &url)
{
    QString folder = m_savePath;
    if (folder.isEmpty() && m_plugin && m_plugin->Core)
        folder = m_plugin->Core->GetOption(TShortText("DownloadDir"), TShortText("")).toString();
    // A project looks up a name for every link it finds, and a pasted list
    // starts hundreds of downloads a second: the plug-in keeps the folder
    // resolved rather than resolving it per name.
    const bool siteLayout = Project != nullptr;
    const QString resolved = m_plugin && !folder.isEmpty() ? m_plugin->resolvedFolder(folder) : QString();
    return localNameIn(folder, url, siteLayout, resolved);
}

QString TCurlDownload::localNameIn(const QString &folder, const QString &url, bool siteLayout,
                                   const QString &resolvedFolder)
{
    if (folder.isEmpty())
        return QString();
    const QStringList segments = pathOf(url).split(QLatin1Char('/'));
    if (siteLayout) {
        // Project files keep the site's layout: host, then each folder.
        QString host = segments.value(0);
        host = host.mid(host.lastIndexOf(QLatin1Char('@')) + 1);
        QStringList names = {host.toLower()};
        for (qsizetype i = 1; i + 1 < segments.size(); ++i) {
            const QString &segment = segments[i];
            const QString part = segment.contains(QLatin1Char('%')) ? QUrl::fromPercentEncoding(segment.toUtf8()) : segment;
            if (!part.isEmpty())
                names.append(part);
        }
        names.append(TSUtils::UrlExtractFileName(url));
        // The folder is resolved once, not once per level.
        if (!resolvedFolder.isEmpty())
            return TSUtils::safeDescendantPathResolved(resolvedFolder, names);
        return TSUtils::safeDescendantPath(folder, names);
    }
    if (!resolvedFolder.isEmpty())
        return TSUtils::safeDescendantPathResolved(resolvedFolder, {TSUtils::UrlExtractFileName(url)});
    return TSUtils::safeChildPath(folder, TSUtils::UrlExtractFileName(url));
}

// --- running -----------------------------------------------------------------

void TCurlDownload::SetStatus(quint8 command)
{
    switch (command) {
    case dcQueue:
        halt();
        changeStatus(dsWaiting);
        break;
    case dcStart:
        if (!m_transfer)
            begin();
        break;
    case dcPause:
        halt();
        changeStatus(dsPaused);
        break;
    case dcStop: {
        halt();
        const std::shared_ptr<bool> alive = m_alive;
        changeStatus(dsStopped);
        // Stopping is deleting: a download of no project leaves the list
        // (and its file name is free again) once the caller is done with it.
        if (*alive && !Project && m_plugin)
            m_plugin->releaseLater(this, true);
        break;
    }
    default:
        break;
    }
}

void TCurlDownload::changeStatus(quint8 status)
{
    if (Status == status)
        return;
    storeStatus(status);
    const bool owned = Project != nullptr;
    // The project may let the download go while it hears of the end, and
    // start others from the same call, which writes the list: from the
    // moment it is let go it is on its way out and never listed.
    m_endingInProject = owned && status >= dsDone;
    if (!notify([status](TNotifier *n) { n->OnStatus(status); }))
        return;
    m_endingInProject = false;
    // A project takes a download that ended out of its list and leaves it to
    // us; nobody follows it any more, so it goes instead of piling up.
    if (owned && !Project && status >= dsDone && m_plugin)
        m_plugin->releaseLater(this);
}

void TCurlDownload::storeStatus(quint8 status)
{
    const quint8 from = std::exchange(Status, status);
    if (m_plugin && from != status)
        m_plugin->statusChanged(this, from, status);
}

void TCurlDownload::updateOwnedFile()
{
    const QString path = m_ownsFile ? QDir::cleanPath(FileName.toString()) : QString();
    if (path == m_ownedPath)
        return;
    if (m_plugin)
        m_plugin->ownedFileChanged(this, m_ownedPath, path);
    m_ownedPath = path;
}

void TCurlDownload::begin()
{
    if (!m_plugin)
        return;
    CurlRequest request = makeRequest();
    if (!request.keepInMemory)
        request.filePath = claimFile(request.filePath);
    if (!request.keepInMemory && request.filePath.isEmpty()) {
        const QString address = TSUtils::urlWithoutLogin(Url);
        log(QStringLiteral("No safe local file for ") + address);
        if (!reportFailure(failureText(CurlFailure::File, curlWhyText(texts(), CurlWhy::NoLocalName, {address}))))
            return;
        changeStatus(dsFailed);
        return;
    }
    m_values.remove(FailureValue);
    if (!request.keepInMemory) {
        FileName = request.filePath;
        m_ownsFile = true;
        updateOwnedFile();
    }
    if (listed())
        m_plugin->recordStart(this);
    log(QStringLiteral("Start ") + TSUtils::urlWithoutLogin(Url), true);
    m_transfer = new CurlTransfer(&m_plugin->engine(), request);
    connectTransfer();
    m_clock.restart();
    m_transfer->start();
    changeStatus(dsRunning);
}

QString TCurlDownload::claimFile(const QString &path)
{
    // A project's files follow the site's layout, which its saved pages
    // link to, so the project keeps one file per name. Others never take a
    // file from another download or from the disk.
    if (path.isEmpty() || Project || m_ownsFile || !m_plugin)
        return path;
    const auto taken = [this](const QString &candidate) {
        // Anything under that name counts, a dangling link too.
        struct stat status {};
        return ::lstat(QFile::encodeName(candidate).constData(), &status) == 0
               || m_plugin->fileInUse(candidate, this);
    };
    if (!taken(path))
        return path;
    const QFileInfo info(path);
    const QString free = TSUtils::FreeChildPath(info.path(), info.fileName(), 1, taken);
    if (!free.isEmpty())
        log(QStringLiteral("File in use, saving as ") + free + QStringLiteral(": ") + TSUtils::urlWithoutLogin(Url));
    return free;
}

void TCurlDownload::halt()
{
    if (!m_transfer)
        return;
    CurlTransfer *transfer = m_transfer;
    m_transfer = nullptr;
    transfer->disconnect();
    transfer->stop();
    m_knownSize = transfer->size();
    m_missing = transfer->resumable() ? transfer->missing() : QList<CurlRange>();
    Received = transfer->received();
    Resumable = transfer->resumable() ? 1 : 0;
    m_elapsedBefore += m_clock.isValid() ? m_clock.elapsed() : 0;
    if (m_callDepth > 0)
        transfer->deleteLater();
    else
        delete transfer;
}

CurlRequest TCurlDownload::makeRequest()
{
    TCurlProtocol *plugin = m_plugin;
    CurlRequest request;
    request.url = Url;
    request.ftpListing = isListing();
    request.keepInMemory = KeepInMemory != 0 || request.ftpListing;
    // Only a reader of the content (a project, an explorer) has a use for
    // its copy; without one the file is read back, as for a large file.
    const bool read = m_notifier && m_notifier->Events != NotifierEvents::HostDownload;
    request.copyCap = !request.keepInMemory && read ? kCurlMaxCopiedContent : 0;
    if (!request.keepInMemory) {
        const QString chosen = FileName.toString();
        request.filePath = chosen.isEmpty() ? GetLocalName(Url) : chosen;
    }
    request.user = User.toString();
    request.password = Password.toString();
    request.referer = m_values.value(QStringLiteral("referer"));
    request.cookies = m_cookies;
    request.timeoutMs = int(std::clamp<qint64>(plugin->settingInt(QStringLiteral("TimeOut"), 20000), 0, 24 * 3600 * 1000));
    request.maxRetry = int(std::clamp<qint64>(ownOrSetting(QStringLiteral("maxretry"), QStringLiteral("MaxRetry"), 100), 0, 1000000));
    request.unlimitedRetry = plugin->settingBool(QStringLiteral("UnlimitedRetry"), true);
    request.retryWaitMs = int(std::clamp<qint64>(plugin->Core->GetOptionInt(TShortText("ErrorWait"), 10), 0, 3600)) * 1000;
    if (m_background) {
        request.maxRetry = 0;
        request.unlimitedRetry = false;
    }
    request.threadsCount = int(std::clamp<qint64>(ownOrSetting(QStringLiteral("threadscount"), QStringLiteral("ThreadsCount"), 3), 1, 16));
    request.minSplitSize = std::max<qint64>(1, plugin->settingInt(QStringLiteral("MinSplitSize"), 500000));
    request.minDate = MinDate > 0 ? DateCodec::fromDays(MinDate) : QDateTime();
    // A port written in the address is the one to use; the "port" value
    // (an explorer's login data, where 21 means none) serves an address
    // without one.
    if (QUrl(Url).port() < 0)
        request.port = m_values.value(QStringLiteral("port")).toInt();
    request.startDelayMs = plugin->spacedStartDelay(
        Project, int(std::clamp(m_values.value(QStringLiteral("wait")).toInt(), 0, 3600)) * 1000);
    if (Kind == dkFtp) {
        const QString name = TSUtils::UrlExtractFileName(Url).toLower();
        const QStringList ascii = plugin->settingText(QStringLiteral("Ascii"), QStringLiteral(".txt,.htm,.html"))
                                      .toLower()
                                      .split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &extension : ascii)
            if (!extension.trimmed().isEmpty() && name.endsWith(extension.trimmed()))
                request.ftpAscii = true;
        request.ftpPassive = plugin->settingBool(QStringLiteral("Passive"), true);
        // A login written in the address is the one to use; only an address
        // without one logs in as anonymous.
        if (request.user.isEmpty() && TSUtils::urlWithoutLogin(Url) == Url) {
            request.user = QStringLiteral("anonymous");
            request.password = plugin->Core->GetOption(TShortText("AnonEmail"), TShortText("")).toString();
        }
    } else {
        request.enableCookies = plugin->settingBool(QStringLiteral("EnableCookie"), true);
        request.userAgent = plugin->settingText(QStringLiteral("UserAgent"), TSUtils::DefaultUserAgent());
    }
    resolveProxy(request);
    plugin->applySpeedLimit();

    // Resume where a previous run stopped, when its file is still there.
    if (!request.keepInMemory && m_knownSize > 0 && !m_missing.isEmpty() && QFileInfo::exists(request.filePath)) {
        request.knownSize = m_knownSize;
        request.missing = m_missing;
    }
    return request;
}

void TCurlDownload::resolveProxy(CurlRequest &request)
{
    TCurlProtocol *plugin = m_plugin;
    const QByteArray xml = plugin->Core->GetOptionXml(TShortText("Proxies"));
    CurlProxyEntry proxy;
    if (xml.isEmpty()
        || !CurlProxyList::find(xml, plugin->traits().proxyList, m_values.value(QStringLiteral("proxy")),
                                m_values.contains(QStringLiteral("proxy")), &proxy))
        return;
    if (Kind == dkFtp) {
        // The proxy is an FTP server that relays the login "user@host"
        // ("USER user@hostname", login method 0).
        if (!proxy.type.isEmpty() && proxy.type != QLatin1String("0") && proxy.type != QLatin1String("-1")) {
            log(QStringLiteral("FTP proxy login method %1 is not supported; connecting directly").arg(proxy.type));
            return;
        }
        QUrl target(request.url);
        QString relayed = target.host();
        const int targetPort = request.port > 0 ? request.port : target.port(21);
        if (targetPort != 21)
            relayed += QLatin1Char(':') + QString::number(targetPort);
        request.user = (request.user.isEmpty() ? QStringLiteral("anonymous") : request.user) + QLatin1Char('@') + relayed;
        target.setHost(proxy.host);
        target.setPort(proxy.port > 0 ? proxy.port : 21);
        target.setUserInfo(QString());
        request.url = target.toString();
        request.port = 0;
        return;
    }
    request.proxy = proxy.port > 0 ? proxy.host + QLatin1Char(':') + QString::number(proxy.port) : proxy.host;
    request.proxyUser = proxy.user;
    request.proxyPassword = proxy.password;
    request.proxyNtlm = proxy.ntlm;
}

void TCurlDownload::connectTransfer()
{
    CurlTransfer *t = m_transfer;
    // Each slot runs on the user-interface thread; a notifier call may free
    // this download, so nothing touches it after one that says so.
    QObject::connect(t, &CurlTransfer::sizeKnown, t, [this](qint64 size) {
        Size = size;
        Resumable = m_transfer && m_transfer->resumable() ? 1 : 0;
        notify([size](TNotifier *n) { n->OnSize(size); });
    });
    QObject::connect(t, &CurlTransfer::dateKnown, t, [this](const QDateTime &date) {
        RemoteDate = DateCodec::toDays(LocalClock::toLocal(date));
        const TDateTime stamp = RemoteDate;
        notify([stamp](TNotifier *n) { n->OnDate(stamp); });
    });
    QObject::connect(t, &CurlTransfer::dataReceived, t, [this](qint64 count) {
        if (m_transfer)
            Received = m_transfer->received();
        if (!notify([count](TNotifier *n) { n->OnData(count); }))
            return;
        const qint64 position = Received;
        const qint64 size = Size;
        notify([position, size](TNotifier *n) { n->OnProgress(position, size); });
    });
    QObject::connect(t, &CurlTransfer::valueReported, t, [this](const QString &name, const QString &value) {
        if (name == QLatin1String("redirect")) {
            // What arrives through a redirect is never opened by itself.
            m_values.remove(QStringLiteral("execute"));
            log(QStringLiteral("Redirect ") + TSUtils::urlWithoutLogin(Url) + QStringLiteral(" => ") + TSUtils::urlWithoutLogin(value), true);
        }
        notify([name, value](TNotifier *n) { n->OnSetValue(TShortText(name), TShortText(value)); });
    });
    QObject::connect(t, &CurlTransfer::logLine, t, [this](const QString &text) {
        log(text, true);
        report(text);
    });
    QObject::connect(t, &CurlTransfer::retrying, t,
                     [this](const QString &text, CurlWhy why, const QStringList &figures, int attempt) {
                         log(text, true);
                         report(TDownloadTexts::FillAll(texts().Retrying,
                                                        {curlWhyText(texts(), why, figures), QString::number(attempt)}));
                     });
    QObject::connect(t, &CurlTransfer::finished, t,
                     [this](CurlOutcome outcome, const QString &error, const QByteArray &content, CurlFailure failure,
                            CurlWhy why, const QStringList &figures) {
                         finish(outcome, error, content, failure, curlWhyText(texts(), why, figures));
                     });
}

bool TCurlDownload::report(const QString &line)
{
    m_statusLines.append(line);
    if (m_statusLines.size() > kMaxStatusLines)
        m_statusLines.removeFirst();
    return notify([line](TNotifier *n) { n->OnLog(TShortText(line)); });
}

bool TCurlDownload::reportFailure(const QString &reason)
{
    m_values.insert(FailureValue, reason);
    return report(QLatin1Char('<') + reason);
}

const TDownloadTexts &TCurlDownload::texts() const
{
    static const TDownloadTexts english;
    return m_plugin ? m_plugin->texts() : english;
}

QString TCurlDownload::failureText(CurlFailure failure, const QString &detail) const
{
    const TDownloadTexts &texts = this->texts();
    const QString *text = &texts.FailOther;
    switch (failure) {
    case CurlFailure::File:
        text = &texts.FailFile;
        break;
    case CurlFailure::NotFound:
        text = &texts.FailNotFound;
        break;
    case CurlFailure::Refused:
        text = &texts.FailRefused;
        break;
    case CurlFailure::Server:
        text = &texts.FailServer;
        break;
    case CurlFailure::Connection:
        text = &texts.FailConnection;
        break;
    case CurlFailure::Broken:
        text = &texts.FailBroken;
        break;
    case CurlFailure::Certificate:
        text = &texts.FailCertificate;
        break;
    case CurlFailure::Changed:
        text = &texts.FailChanged;
        break;
    case CurlFailure::Other:
        break;
    }
    return TDownloadTexts::Fill(*text, detail);
}

void TCurlDownload::finish(CurlOutcome outcome, const QString &error, const QByteArray &content, CurlFailure failure,
                           const QString &detail)
{
    TCurlProtocol *plugin = m_plugin;
    ++m_callDepth;
    halt();
    --m_callDepth;
    switch (outcome) {
    case CurlOutcome::Done: {
        m_missing.clear();
        m_knownSize = -1;
        if (Size <= 0)
            Size = Received;
        Received = Size;
        QByteArray data = content;
        if (isListing()) {
            const std::shared_ptr<bool> alive = m_alive;
            reportListing(content);
            if (!*alive)
                return;
        } else if (!KeepInMemory && content.isEmpty() && m_notifier
                   && m_notifier->Events != NotifierEvents::HostDownload) {
            // Projects and explorers read what they fetched; a small file came
            // with its content, and the controller's own notifier has no use
            // for it. Very large files are not read back.
            QFile file(FileName.toString());
            if (file.size() <= kCurlMaxMemoryContent && file.open(QIODevice::ReadOnly))
                data = file.readAll();
        }
        log(QStringLiteral("Finished ") + TSUtils::urlWithoutLogin(Url), true);
        if (!notify([&data](TNotifier *n) { n->OnComplete(data); }))
            break;
        changeStatus(dsDone);
        break;
    }
    case CurlOutcome::NotModified: {
        const QString address = TSUtils::urlWithoutLogin(Url);
        log(QStringLiteral("Not modified: ") + address, true);
        if (!reportFailure(TDownloadTexts::Fill(texts().NotNewer, address)))
            break;
        changeStatus(dsStopped);
        break;
    }
    case CurlOutcome::HandedOver:
        changeStatus(dsStopped);
        break;
    case CurlOutcome::Failed: {
        // The reason first: lines are cut to a short text, and a long
        // address must not push the reason out.
        log(QStringLiteral("Failed (") + error + QStringLiteral("): ") + TSUtils::urlWithoutLogin(Url));
        if (!reportFailure(failureText(failure, detail)))
            break;
        changeStatus(dsFailed);
        break;
    }
    }
    if (plugin)
        plugin->queueLater();
}

void TCurlDownload::reportListing(const QByteArray &listing)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QList<FtpEntry> entries = parseFtpListing(listing);
    for (const FtpEntry &entry : entries) {
        QString name;
        switch (entry.kind) {
        case FtpEntry::File:
            m_values.insert(QStringLiteral("filesize"), QString::number(entry.size));
            m_values.insert(QStringLiteral("filedate"),
                            entry.date.isValid() ? LocalClock::toLocal(entry.date).date().toString(Qt::ISODate) : QString());
            m_values.insert(QStringLiteral("fileperm"), entry.permissions);
            name = QStringLiteral("ftpfile");
            break;
        case FtpEntry::Directory:
            name = QStringLiteral("ftpdirectory");
            break;
        case FtpEntry::Link:
            m_values.insert(QStringLiteral("linktarget"), entry.target);
            name = QStringLiteral("ftplink");
            break;
        }
        const QString value = entry.name;
        if (!notify([name, value](TNotifier *n) { n->OnSetValue(TShortText(name), TShortText(value)); }) || !*alive)
            return;
    }
}

// --- state -------------------------------------------------------------------

void TCurlDownload::writeState(QXmlStreamWriter &writer, bool withSettings, int status)
{
    if (status < 0)
        status = Status;
    // The parts missing from the file are its map: everything else of it
    // is on disk. Without them nothing of the file counts as received.
    QList<CurlRange> missing = m_missing;
    qint64 size = m_knownSize;
    bool inPlace = true;
    if (m_transfer) {
        size = m_transfer->size();
        missing = m_transfer->resumable() ? m_transfer->missing() : QList<CurlRange>();
        // A fresh copy written beside the file: the file has none of it, and
        // a map would pass off its old bytes as the new ones after a kill.
        if (m_transfer->staged()) {
            missing.clear();
            inPlace = false;
        }
    } else if (size < 0) {
        // Nothing left to resume (a finished file): its size is the one shown.
        size = Size;
    }
    if (status == dsDone)
        missing.clear();
    qint64 gap = 0;
    for (const CurlRange &range : missing)
        gap += range.length < 0 ? std::max<qint64>(0, size - range.start) : range.length;
    if (status != dsDone && missing.isEmpty())
        gap = std::max<qint64>(size, 0);
    writer.writeStartElement(QStringLiteral("Download"));
    writer.writeAttribute(QStringLiteral("Size"), QString::number(std::max<qint64>(size, 0)));
    writer.writeAttribute(QStringLiteral("Filename"), FileName.toString());
    writer.writeAttribute(QStringLiteral("Status"), QString::number(status));
    writer.writeAttribute(QStringLiteral("Url"), Url);
    writer.writeAttribute(QStringLiteral("Resumable"),
                          !missing.isEmpty() || (Resumable && inPlace) ? QStringLiteral("-1") : QStringLiteral("0"));
    writer.writeAttribute(QStringLiteral("Progress"), QString::number(std::max<qint64>(0, size - gap)));
    // The date the server gave the file; lists written before it was kept
    // have none, and so has a file the server dated not.
    if (RemoteDate > 0)
        writer.writeAttribute(QStringLiteral("Date"), DateCodec::toText(DateCodec::fromDays(RemoteDate)));
    if (withSettings) {
        writer.writeAttribute(QStringLiteral("Priority"), QString::number(Priority));
        writer.writeAttribute(QStringLiteral("SavePath"), m_savePath);
        writer.writeAttribute(QStringLiteral("User"), User.toString());
        writer.writeAttribute(QStringLiteral("Password"), TSUtils::Scramble(Password.toString()));
    }
    writer.writeStartElement(QStringLiteral("Parts"));
    for (const CurlRange &range : missing) {
        writer.writeStartElement(QStringLiteral("Part"));
        writer.writeAttribute(QStringLiteral("Start"), QString::number(range.start));
        writer.writeAttribute(QStringLiteral("Length"),
                              QString::number(range.length < 0 ? std::max<qint64>(0, size - range.start) : range.length));
        writer.writeAttribute(QStringLiteral("Deleted"), QStringLiteral("0"));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    if (withSettings) {
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
            writer.writeStartElement(QStringLiteral("Value"));
            writer.writeAttribute(QStringLiteral("Name"), it.key());
            writer.writeAttribute(QStringLiteral("Value"), it.value());
            writer.writeEndElement();
        }
        for (const QString &cookie : m_cookies) {
            writer.writeStartElement(QStringLiteral("Value"));
            writer.writeAttribute(QStringLiteral("Name"), QStringLiteral("cookie"));
            writer.writeAttribute(QStringLiteral("Value"), cookie);
            writer.writeEndElement();
        }
    }
    writer.writeEndElement();
}

QByteArray TCurlDownload::SaveState()
{
    QByteArray text;
    QXmlStreamWriter writer(&text);
    writeState(writer, false);
    return text;
}

void TCurlDownload::LoadState(const QByteArray &state)
{
    QXmlStreamReader reader(state);
    while (reader.readNextStartElement()) {
        if (reader.name().compare(QLatin1String("Download"), Qt::CaseInsensitive) == 0) {
            readState(reader);
            return;
        }
        reader.skipCurrentElement();
    }
    log(QStringLiteral("Unreadable download state: ") + reader.errorString());
}

bool TCurlDownload::readState(QXmlStreamReader &reader)
{
    const QXmlStreamAttributes top = reader.attributes();
    auto attribute = [&top](const char *key) { return attributeOf(top, key); };
    bool ok = false;
    qint64 size = attribute("Size").toLongLong(&ok);
    if (!ok)
        size = -1;
    const QString fileName = attribute("Filename").replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString url = attribute("Url");
    int status = attribute("Status").toInt(&ok);
    if (!ok)
        status = -1;
    const QString savePath = attribute("SavePath");
    const QString user = attribute("User");
    const QString password = TSUtils::Unscramble(attribute("Password"));
    const int priority = attribute("Priority").toInt();
    const QString dateText = attribute("Date").trimmed();
    const QDateTime remoteDate = dateText.isEmpty() ? QDateTime() : DateCodec::fromText(dateText, QLocale::c());
    QList<CurlRange> parts;
    QMap<QString, QString> values;
    QStringList cookies;
    bool partsValid = true;

    // Everything inside the element, whatever its depth.
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement()) {
            --depth;
            continue;
        }
        if (!reader.isStartElement())
            continue;
        ++depth;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name().compare(QLatin1String("Part"), Qt::CaseInsensitive) == 0) {
            const QString deleted = attributeOf(attributes, "Deleted");
            if (deleted == QLatin1String("-1") || deleted == QLatin1String("1"))
                continue;
            bool okStart = false;
            bool okLength = false;
            const qint64 start = attributeOf(attributes, "Start").toLongLong(&okStart);
            const qint64 length = attributeOf(attributes, "Length").toLongLong(&okLength);
            if (!okStart || !okLength || start < 0 || length <= 0 || size <= 0 || start > size - length)
                partsValid = false;
            else
                parts.append({start, length});
        } else if (reader.name().compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0) {
            const QString name = attributeOf(attributes, "Name").trimmed().toLower();
            const QString value = attributeOf(attributes, "Value");
            if (name == QLatin1String("cookie"))
                cookies.append(value);
            else if (!name.isEmpty())
                values.insert(name, value);
        }
    }
    if (reader.hasError()) {
        log(QStringLiteral("Unreadable download state: ") + reader.errorString());
        return false;
    }
    std::sort(parts.begin(), parts.end(), [](const CurlRange &a, const CurlRange &b) { return a.start < b.start; });
    for (qsizetype i = 1; i < parts.size() && partsValid; ++i)
        partsValid = parts[i].start >= parts[i - 1].start + parts[i - 1].length;
    if (!partsValid) {
        log(QStringLiteral("Download state with parts outside the file ignored"));
        return false;
    }
    parts = joinedClosest(parts, kMaxMissingParts);
    // The folder the host gave wins: a project's downloads keep to the
    // project's folder whatever its file says, and only a download the
    // plug-in lists itself takes the folder its state names.
    const QString folder = Project || !m_savePath.isEmpty() ? m_savePath : savePath;
    if (!fileName.isEmpty() && (Project || !folder.isEmpty())
        && (folder.isEmpty() || !FileSafety::liesInside(fileName, folder))) {
        log(QStringLiteral("Download state names a file outside its folder; ignored: ") + fileName);
        return false;
    }
    m_savePath = folder;
    if (!url.isEmpty())
        Url = url;
    if (!fileName.isEmpty()) {
        FileName = fileName;
        m_ownsFile = true;
        updateOwnedFile();
    }
    if (!user.isEmpty())
        User = user;
    if (!password.isEmpty())
        Password = password;
    if (priority > 0)
        Priority = quint8(std::clamp(priority, 0, 255));
    if (remoteDate.isValid())
        RemoteDate = DateCodec::toDays(remoteDate);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_values.insert(it.key(), it.value());
    for (const QString &cookie : cookies)
        SetValue(QStringLiteral("cookie"), cookie);
    // Why it failed, as it was told before the restart.
    const QString failure = m_values.value(FailureValue);
    if (!failure.isEmpty() && (status == dsFailed || status == dsStopped))
        m_statusLines = {QLatin1Char('<') + failure};
    m_knownSize = size;
    m_missing = parts;
    Size = std::max<qint64>(size, 0);
    qint64 gap = 0;
    for (const CurlRange &range : parts)
        gap += range.length;
    Received = std::max<qint64>(0, Size - gap);
    Resumable = parts.isEmpty() ? 0 : 1;
    // A download that was running or waiting goes back to the queue.
    if (status == dsPaused || status == dsDone || status == dsStopped || status == dsFailed)
        storeStatus(quint8(status));
    else
        storeStatus(dsWaiting);
    if (Status == dsDone)
        m_missing.clear();
    return true;
}
