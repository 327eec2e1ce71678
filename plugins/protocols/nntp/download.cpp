#include "download.h"

#include "poststore.h"
#include "protocol.h"
#include "serverlist.h"
#include "transfer.h"

#include "contract/notifier.h"
#include "contract/sivanocore.h"
#include "base/utils.h"
#include "base/datecodec.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// The section under which this plugin's options are read.
const TShortText Section("DownNntp");

// The details panel's lines kept per download; older ones give way.
constexpr qsizetype MaxStatusLines = 100;

// Values the download reports to its notifier; the rest are only kept.
bool isReported(const QString &name)
{
    // Only these three names are passed to the notifier by onValue.
    return name == QLatin1String("minid") || name == QLatin1String("maxid")
           || name == QLatin1String("groupscount");
}

// "news://Server/group/article" taken apart.
struct NewsAddress
{
    QString server;
    QString group;
    QString article;

    static bool parse(const QString &url, NewsAddress *address)
    {
        if (!url.startsWith(QLatin1String("news://"), Qt::CaseInsensitive))
            return false;
        const QStringList parts = url.mid(7).split(QLatin1Char('/'));
        address->server = parts.value(0).trimmed();
        address->group = parts.value(1).trimmed();
        address->article = parts.mid(2).join(QLatin1Char('/')).trimmed();
        return !address->server.isEmpty();
    }
};

} // namespace

TNntpDownload::TNntpDownload(TNntpProtocol *protocol, const QString &url)
    : m_protocol(protocol)
{
    Kind = dkNews;
    Url = url;
    Status = dsWaiting;
}

TNntpDownload::~TNntpDownload()
{
    delete m_properties;
    if (m_protocol)
        m_protocol->forget(this);
    delete m_notifier;
}

void TNntpDownload::detach()
{
    // The transfer is stopped while the protocol is still known, since stopTransfer asks the
    // protocol to stop it.
    stopTransfer();
    m_protocol = nullptr;
}

QString TNntpDownload::GetTimeLeft()
{
    const qint32 seconds = GetSecondsLeft();
    // Minutes and two-digit seconds, so 125 gives "2:05"; an unknown time gives an empty string.
    return seconds < 0 ? QString() : QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString TNntpDownload::GetName()
{
    if (!FileName.isEmpty())
        return QFileInfo(FileName.toString()).fileName();
    const QString name = m_values.value(QStringLiteral("name"));
    return name.isEmpty() ? Url.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty) : name;
}

qint32 TNntpDownload::GetProgress()
{
    if (Status == dsDone)
        return 100;
    // Received can pass Size or Size can be unknown, so the percentage is held to 0 to 100, and 0
    // when Size is 0.
    return Size > 0 ? qint32(std::clamp<qint64>(Received * 100 / Size, 0, 100)) : 0;
}

qint64 TNntpDownload::GetSpeed()
{
    if (!isActive())
        return 0;
    // The bytes of the last whole second; a silent second counts as 0.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // m_speed holds the bytes of the last closed window from onReceived; when no data came for 2
    // seconds it is stale and 0 is given instead.
    return now - m_windowStart >= 2000 ? 0 : m_speed;
}

qint32 TNntpDownload::GetThreadCount()
{
    return isActive() ? 1 : 0;
}

qint32 TNntpDownload::GetDuration()
{
    // Seconds of earlier runs plus those of the run under way.
    return m_duration + (isActive() && m_clock.isValid() ? qint32(m_clock.elapsed() / 1000) : 0);
}

qint32 TNntpDownload::GetSecondsLeft()
{
    const qint64 speed = GetSpeed();
    if (speed <= 0 || Size <= Received)
        return -1;
    // Bytes left over the current speed, so 10000 left at 1000 per second gives 10; capped to fit
    // 32 bits.
    return qint32(qMin<qint64>((Size - Received) / speed, INT32_MAX));
}

void TNntpDownload::SetSavePath(const QString &Path)
{
    m_savePath = Path;
}

void TNntpDownload::SetUser(const QString &user)
{
    User = TShortText(user);
}

void TNntpDownload::SetPassword(const QString &password)
{
    Password = TShortText(password);
}

void TNntpDownload::SetFileName(const QString &fileName)
{
    m_chosenFile = fileName;
    // m_chosenFile keeps the name set here, while onFinished may later replace FileName with the
    // file actually written.
    FileName = TShortText(fileName);
}

void TNntpDownload::SetStatus(quint8 command)
{
    if (m_protocol)
        m_protocol->guarded("SetStatus", 0, [this, command] { changeCommand(command); return 0; });
    else
        changeCommand(command);
}

void TNntpDownload::changeCommand(quint8 command)
{
    switch (command) {
    case dcQueue:
        // Queueing touches only a download that is not running.
        if (!isActive())
            changeStatus(dsWaiting);
        break;
    case dcStart:
        if (!isActive())
            begin();
        break;
    case dcPause:
        // The transfer is stopped before the status changes, so stopTransfer still sees an active
        // download and counts its time.
        stopTransfer();
        changeStatus(dsPaused);
        break;
    case dcStop:
        stopTransfer();
        changeStatus(dsStopped);
        // A download outside a project is handed to the protocol's releaseLater once stopped.
        if (!Project && m_protocol)
            m_protocol->releaseLater(this);
        break;
    default:
        break;
    }
}

void TNntpDownload::SetUrl(const QString &url)
{
    Url = url.trimmed();
}

void TNntpDownload::ShowProperties()
{
    // English texts serve when no protocol is set.
    static const TDownloadTexts english;
    // The window goes with the download: the call never outlives it.
    TfoDownloadProperties::Open(m_properties, [this] { return facts(); }, m_protocol ? m_protocol->texts() : english,
                                [this](const TDownloadFacts &edited) { applyFacts(edited); });
}

TDownloadFacts TNntpDownload::facts()
{
    TDownloadFacts facts;
    facts.Url = Url;
    facts.WithReferer = false;
    facts.FileName = m_chosenFile.isEmpty() ? GetLocalName(Url) : m_chosenFile;
    // The file name is fixed while running or when the download is kept in memory.
    facts.FileFixed = Status == dsRunning || KeepInMemory;
    facts.Size = Size > 0 ? Size : -1;
    facts.Received = Received;
    facts.Status = Status;
    // A last line starting with '<' is the one reportFailure wrote, shown without its mark.
    if ((Status == dsFailed || Status == dsStopped) && !m_statusLines.isEmpty()
        && m_statusLines.constLast().startsWith(QLatin1Char('<')))
        facts.Reason = m_statusLines.constLast().mid(1);
    facts.User = User.toString();
    facts.Password = Password.toString();
    facts.Priority = Priority;
    if (RemoteDate > 0)
        facts.ServerDate = DateCodec::fromDays(RemoteDate);
    const QFileInfo file(facts.FileName);
    if (file.isFile())
        facts.FileDate = file.lastModified();
    return facts;
}

void TNntpDownload::applyFacts(const TDownloadFacts &edited)
{
    const TDownloadFacts before = facts();
    // The name changes only when it is not fixed, the download is not running and the new name is
    // non-empty and different; user, password and priority are always taken.
    if (!before.FileFixed && Status != dsRunning && !edited.FileName.isEmpty() && edited.FileName != before.FileName)
        SetFileName(edited.FileName);
    SetUser(edited.User);
    SetPassword(edited.Password);
    Priority = edited.Priority;
}

void TNntpDownload::SetNotifier(TNotifier *notifier)
{
    ReplaceNotifier(m_notifier, notifier);
}

void TNntpDownload::SetValue(const QString &name, const QString &value)
{
    // Names are kept in lower case, and GetValue lowers its key too, so case never matters.
    m_values.insert(name.toLower(), value);
}

QString TNntpDownload::GetValue(const QString &name)
{
    const QString key = name.trimmed().toLower();
    // "status=N" reads the N-th kept status line, so "status=0" is the oldest; a bad number or an
    // index out of range gives an empty string.
    if (key.startsWith(QLatin1String("status="))) {
        bool ok = false;
        const int index = key.mid(7).toInt(&ok);
        return ok ? m_statusLines.value(index) : QString();
    }
    return m_values.value(key);
}

void TNntpDownload::LoadState(const QByteArray &state)
{
    QXmlStreamReader xml(state);
    // The first top-level "Download" element is read, and any other element before it is skipped.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Download")) {
            readState(xml);
            return;
        }
        xml.skipCurrentElement();
    }
}

void TNntpDownload::readState(QXmlStreamReader &xml)
{
    const QXmlStreamAttributes a = xml.attributes();
    Url = a.value(QLatin1String("Url")).toString().trimmed();
    // The folder the host gave wins over the one the state names.
    if (!Project && m_savePath.isEmpty())
        m_savePath = a.value(QLatin1String("SavePath")).toString();
    // The stored name is confined to the save folder by storedFileName.
    SetFileName(storedFileName(a.value(QLatin1String("FileName")).toString()));
    User = TShortText(a.value(QLatin1String("User")).toString());
    // The password is kept scrambled in the state.
    Password = TShortText(TSUtils::Unscramble(a.value(QLatin1String("Pass")).toString()));
    Size = std::max<qint64>(0, a.value(QLatin1String("Size")).toLongLong());
    const int priority = a.value(QLatin1String("Priority")).toInt();
    // A missing or zero priority keeps the current one, and values above 255 are capped.
    if (priority > 0)
        Priority = quint8(std::min(priority, 255));
    const int status = a.value(QLatin1String("Status")).toInt();
    // A transfer that was running when the state was saved waits again.
    Status = quint8(status == dsRunning ? dsWaiting : qBound(0, status, int(dsFailed)));
    // Only a finished download gets its byte count back, as the full size; any other restarts from
    // 0.
    Received = Status == dsDone ? Size : 0;
    // The values, whatever their depth, up to the element's end.
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        xml.readNext();
        if (xml.isEndElement()) {
            --depth;
        } else if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == QLatin1String("Value")) {
                const QXmlStreamAttributes v = xml.attributes();
                SetValue(v.value(QLatin1String("Name")).toString(), v.value(QLatin1String("Value")).toString());
            }
        }
    }
}

QByteArray TNntpDownload::SaveState()
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    // The current Status is written; writeState takes the status as a parameter rather than
    // reading it.
    writeState(xml, Status);
    return out;
}

void TNntpDownload::writeState(QXmlStreamWriter &xml, quint8 status) const
{
    xml.writeStartElement(QStringLiteral("Download"));
    xml.writeAttribute(QStringLiteral("Url"), Url);
    xml.writeAttribute(QStringLiteral("SavePath"), m_savePath);
    xml.writeAttribute(QStringLiteral("FileName"), FileName.toString());
    xml.writeAttribute(QStringLiteral("User"), User.toString());
    // The password is written scrambled, and LoadState unscrambles it.
    xml.writeAttribute(QStringLiteral("Pass"), TSUtils::Scramble(Password.toString()));
    xml.writeAttribute(QStringLiteral("Size"), QString::number(Size));
    xml.writeAttribute(QStringLiteral("Status"), QString::number(status));
    xml.writeAttribute(QStringLiteral("Priority"), QString::number(Priority));
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        xml.writeStartElement(QStringLiteral("Value"));
        xml.writeAttribute(QStringLiteral("Name"), it.key());
        xml.writeAttribute(QStringLiteral("Value"), it.value());
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

QString TNntpDownload::GetLocalName(const QString &url)
{
    QString name = m_values.value(QStringLiteral("name"));
    if (name.isEmpty())
        name = url.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    // The name is made safe and placed in the save folder.
    return QDir(saveFolder()).filePath(NntpPostStore::safeFileName(name));
}

QString TNntpDownload::storedFileName(const QString &stored)
{
    // A stored name only names a file in the save folder: its last
    // component, made safe, in that folder.
    if (stored.trimmed().isEmpty())
        return {};
    QString folder = m_savePath;
    if (folder.isEmpty() && !Project && m_protocol)
        folder = m_protocol->Core->GetOption(TShortText("DownloadDir"), TShortText("")).toString();
    const QString name = folder.isEmpty() ? QString()
                                          : TSUtils::safeChildPath(folder, NntpPostStore::safeFileName(stored));
    // A changed name is logged: an empty result (no folder to use) is "ignored", anything else
    // "confined".
    if (name != stored && m_protocol)
        m_protocol->Core->AddToLog(TShortText(QStringLiteral("News download state names a file outside its folder; ")
                                              + (name.isEmpty() ? QStringLiteral("ignored") : QStringLiteral("confined"))),
                                   0);
    return name;
}

// The order is the own save path, then the folder of the chosen file, then the DownloadDir option,
// and empty without a protocol.
QString TNntpDownload::saveFolder()
{
    if (!m_savePath.isEmpty())
        return m_savePath;
    if (!m_chosenFile.isEmpty())
        return QFileInfo(m_chosenFile).absolutePath();
    if (!m_protocol)
        return {};
    return m_protocol->Core->GetOption(TShortText("DownloadDir"), TShortText("")).toString();
}

bool TNntpDownload::buildRequest(NntpRequest *request, QString *error)
{
    NewsAddress address;
    if (!NewsAddress::parse(Url, &address)) {
        *error = QStringLiteral("Not a news address: %1").arg(Url);
        return false;
    }
    // begin returns early without a protocol, so m_protocol is set when this runs.
    TSivanoCore *core = m_protocol->Core;
    const QByteArray hosts = core->GetOptionXml(TShortText("NntpHosts"));
    NntpServerEntry server;
    if (!NntpServerList::find(hosts, address.server, &server) || server.address.isEmpty()) {
        *error = QStringLiteral("Unknown news server %1").arg(address.server);
        return false;
    }
    request->server.host = server.address;
    request->server.port = server.port;
    // The download's own user wins over the server's; the password follows that choice, so without
    // an own user the server's password is used.
    request->server.user = User.isEmpty() ? server.user : User.toString();
    request->server.password = User.isEmpty() ? server.password : Password.toString();
    // The timeout in milliseconds, default 20000, held to 0 to one hour.
    request->server.timeoutMs = int(std::clamp<qint64>(core->GetOptionPlugInt(Section, TShortText("TimeOut"), 20000), 0, 3600000));
    if (core->GetOptionPlugBool(Section, TShortText("LimitSpeed"), false)) {
        // The limit is shared by the transfers that run at once.
        const qint64 total = qMax<qint64>(1, core->GetOptionPlugInt(Section, TShortText("MaxSpeed"), 0)) * 1024;
        request->server.maxSpeed = qMax<qint64>(1024, total / qMax(1, m_protocol->GetActiveCount() + 1));
    }
    request->maxRetry = int(std::clamp<qint64>(core->GetOptionPlugInt(Section, TShortText("MaxRetry"), 100), 0, 1000000));
    request->unlimitedRetry = core->GetOptionPlugBool(Section, TShortText("UnlimitedRetry"), true);
    // ErrorWait is in seconds, held to 0 to 3600, then turned into milliseconds.
    request->retryWaitMs = int(std::clamp<qint64>(core->GetOptionInt(TShortText("ErrorWait"), 5), 0, 3600)) * 1000;
    request->group = address.group;

    // No group means a list of the server's groups; the action "list_update" asks for an update.
    if (address.group.isEmpty()) {
        request->kind = NntpRequest::GroupList;
        request->update = GetValue(QStringLiteral("action")).compare(QLatin1String("list_update"), Qt::CaseInsensitive) == 0;
        QString file = server.file.trimmed();
        if (file.isEmpty()) {
            // A server without a list file gets one in the spool folder,
            // remembered in its entry so that the readers of the list find it.
            file = NntpPostStore::safeFileName(server.name) + QStringLiteral(".grp");
            const QByteArray changed = NntpServerList::withFile(hosts, server.name, file);
            if (!changed.isEmpty())
                core->SetOptionXml(TShortText("NntpHosts"), changed);
        }
        // Backslashes become slashes, and a relative list file is placed in the spool folder.
        file.replace(QLatin1Char('\\'), QLatin1Char('/'));
        request->listFile = QFileInfo(file).isAbsolute() ? file : QDir(m_protocol->spoolFolder()).filePath(file);
        return true;
    }
    // A group without an article means a listing of the group's headers.
    if (address.article.isEmpty()) {
        request->kind = NntpRequest::Headers;
        // Where the posts of this listing will wait for their parts.
        request->saveFolder = saveFolder();
        bool ok = false;
        // "startat" wins, never below 0; otherwise "levelin" plus 1, with a negative or unreadable
        // "levelin" ignored.
        const qint64 startAt = GetValue(QStringLiteral("startat")).toLongLong(&ok);
        if (ok) {
            request->startAt = qMax<qint64>(0, startAt);
        } else {
            // A news project hands the last number it already has.
            const qint64 last = GetValue(QStringLiteral("levelin")).toLongLong(&ok);
            if (ok && last >= 0)
                request->startAt = last + 1;
        }
        // "lastheaders" is never negative; missing or unreadable values give 0.
        request->lastHeaders = qMax<qint64>(0, GetValue(QStringLiteral("lastheaders")).toLongLong());
        return true;
    }
    request->kind = NntpRequest::Article;
    request->article = address.article.toUtf8();
    request->keepInMemory = KeepInMemory != 0;
    request->saveFolder = saveFolder();
    request->targetFile = m_chosenFile;
    request->postName = GetValue(QStringLiteral("name"));
    // Part and part count are held to 0 to 100000.
    request->part = int(std::clamp<qint64>(GetValue(QStringLiteral("part")).toLongLong(), 0, 100000));
    request->partsCount = int(std::clamp<qint64>(GetValue(QStringLiteral("partscount")).toLongLong(), 0, 100000));
    // Only a post of several parts asks the protocol which of its parts are absent, by the post's
    // folder, name and count.
    if (request->partsCount > 1)
        request->absentParts = m_protocol->absentParts(
            NntpPostStore::PostId(request->saveFolder, request->postName, request->partsCount));
    return true;
}

bool TNntpDownload::postPart(QString *folder, QString *name, int *part, int *count)
{
    // True only for one part of a post of several with a name and a folder; a download kept in
    // memory never counts.
    if (KeepInMemory)
        return false;
    *count = int(std::clamp<qint64>(GetValue(QStringLiteral("partscount")).toLongLong(), 0, 100000));
    *part = int(std::clamp<qint64>(GetValue(QStringLiteral("part")).toLongLong(), 0, 100000));
    *name = GetValue(QStringLiteral("name"));
    // Where the transfer keeps the parts.
    *folder = m_chosenFile.isEmpty() ? saveFolder() : QFileInfo(m_chosenFile).absolutePath();
    return *count > 1 && *part >= 1 && *part <= *count && !name->isEmpty() && !folder->isEmpty();
}

void TNntpDownload::begin()
{
    if (!m_protocol)
        return;
    // Any running transfer is stopped, and the counters reset, before a new request is built.
    stopTransfer();
    NntpRequest request;
    QString error;
    Received = 0;
    m_clock.start();
    if (!buildRequest(&request, &error)) {
        // '=' marks the error line, and reportFailure removes the mark when it repeats the line.
        onLog(QLatin1Char('=') + error);
        reportFailure();
        changeStatus(dsFailed);
        return;
    }
    changeStatus(dsRunning);
    if (listed())
        m_protocol->recordStart(this);
    m_transfer = m_protocol->startTransfer(this, request);
}

void TNntpDownload::stopTransfer()
{
    if (m_transfer && m_protocol)
        m_protocol->stopTransfer(m_transfer);
    // The handle is cleared even without a protocol; time is added only while still active, so
    // callers stop before changing the status.
    m_transfer = 0;
    if (m_clock.isValid() && isActive())
        m_duration += qint32(m_clock.elapsed() / 1000);
}

void TNntpDownload::changeStatus(quint8 status)
{
    Status = status;
    if (m_notifier)
        m_notifier->OnStatus(status);
}

void TNntpDownload::onLog(const QString &text)
{
    report(text);
}

void TNntpDownload::reportFailure()
{
    // The last remark is the problem the download gave up on.
    QString detail = m_statusLines.isEmpty() ? Url : m_statusLines.constLast();
    if (detail.startsWith(QLatin1Char('=')))
        detail.remove(0, 1);
    static const TDownloadTexts english;
    report(QLatin1Char('<') + TDownloadTexts::Fill((m_protocol ? m_protocol->texts() : english).FailOther, detail));
}

void TNntpDownload::report(const QString &line)
{
    m_statusLines.append(line);
    // Only the newest 100 lines are kept; the oldest gives way.
    if (m_statusLines.size() > MaxStatusLines)
        m_statusLines.removeFirst();
    if (m_notifier)
        m_notifier->OnLog(TShortText(line));
}

void TNntpDownload::onReceived(qint64 bytes)
{
    Received += bytes;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Once a second has passed since the window opened, its bytes become the speed, but only if
    // the window closed within 2 seconds: 5000 bytes with the next data at 1200 ms gives 5000, and
    // at 2500 ms gives 0.
    if (now - m_windowStart >= 1000) {
        m_speed = now - m_windowStart < 2000 ? m_windowBytes : 0;
        m_windowStart = now;
        m_windowBytes = 0;
    }
    // The new bytes count toward the window now open.
    m_windowBytes += bytes;
    if (m_notifier)
        m_notifier->OnData(bytes);
}

void TNntpDownload::onProgress(qint64 position, qint64 max)
{
    if (m_notifier)
        m_notifier->OnProgress(position, max);
}

void TNntpDownload::onSize(qint64 size)
{
    Size = size;
    if (m_notifier)
        m_notifier->OnSize(size);
}

void TNntpDownload::onValue(const QString &name, const QString &value)
{
    SetValue(name, value);
    if (isReported(name) && m_notifier)
        m_notifier->OnSetValue(TShortText(name), TShortText(value));
}

void TNntpDownload::onHeader(const QStringList &values)
{
    // The header values come in this order; a missing one is stored empty.
    static const char *const names[] = {"date", "index", "size", "linecount", "reference", "id", "author", "subject"};
    for (int i = 0; i < 8; ++i)
        SetValue(QLatin1String(names[i]), values.value(i));
    if (m_notifier)
        m_notifier->OnSetValue(TShortText("newsmessage"), TShortText(values.value(1)));
}

void TNntpDownload::onFinished(bool ok, const QString &fileName, const QByteArray &content)
{
    m_transfer = 0;
    // The run's seconds are added and the clock invalidated, so GetDuration and stopTransfer do
    // not add them again.
    m_duration += qint32(m_clock.elapsed() / 1000);
    m_clock.invalidate();
    if (!fileName.isEmpty())
        FileName = TShortText(fileName);
    // Saved articles report their text as well, so a project can scan it.
    if (ok && m_notifier)
        m_notifier->OnComplete(content);
    if (!ok)
        reportFailure();
    changeStatus(ok ? dsDone : dsFailed);
    if (ok && m_protocol)
        m_protocol->partDone(this);
}
