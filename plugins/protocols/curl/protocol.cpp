#include "protocol.h"

#include "contract/brokenlist.h"
#include "contract/notifier.h"
#include "contract/pluginlibrary.h"
#include "base/filesafety.h"
#include "base/utils.h"
#include "download.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The status of a download that is not (or no longer) on the list.
constexpr quint8 kNoStatus = 0xFF;

// While downloads of the list fill their files part by part, the list (and
// their maps of missing parts in it) is written at most this often, so that
// a killed program fetches again only what came since.
constexpr qint64 kPartMapSaveMs = 2000;

} // namespace

TCurlProtocol::TCurlProtocol(TSivanoCore *core, const CurlProtocolTraits &traits)
    : TPluginProtocol(core)
    , m_traits(traits)
    // 1 Idle to 5 Top Most; anything else (0 undefined) counts as Normal.
    , m_queue([](const TCurlDownload *download) { return int(download->Priority); })
{
    EntryCount = qint32(traits.schemes.size());
    Title = traits.title;
    m_speedTimer = new QTimer(&m_timers);
    m_speedTimer->setInterval(1000);
    QObject::connect(m_speedTimer, &QTimer::timeout, m_speedTimer, [this] {
        applySpeedLimit();
        keepPartMaps();
    });
    m_startClock.start();
}

int TCurlProtocol::spacedStartDelay(const TSProject *project, int waitMs)
{
    if (!project || waitMs <= 0)
        return std::max(0, waitMs);
    const qint64 now = m_startClock.elapsed();
    qint64 &next = m_projectStarts[project];
    const qint64 at = std::max(now, next);
    next = at + waitMs;
    return int(at - now);
}

TCurlProtocol::~TCurlProtocol()
{
    closeStarts();
    // Downloads a project holds are the project's; the others go with us.
    const QList<TCurlDownload *> downloads = m_downloads;
    m_downloads.clear();
    m_released.clear();
    m_queue.clear();
    m_ownedFiles.clear();
    for (TCurlDownload *download : downloads) {
        download->detachPlugin();
        if (!download->Project)
            download->Free();
        else
            download->SetStatus(dcStop);
    }
}

qint64 TCurlProtocol::settingInt(const QString &name, qint64 fallback)
{
    return Core ? Core->GetOptionPlugInt(TShortText(m_traits.section), TShortText(name), fallback) : fallback;
}

bool TCurlProtocol::settingBool(const QString &name, bool fallback)
{
    return Core ? Core->GetOptionPlugBool(TShortText(m_traits.section), TShortText(name), fallback) : fallback;
}

QString TCurlProtocol::settingText(const QString &name, const QString &fallback)
{
    return Core ? Core->GetOptionPlug(TShortText(m_traits.section), TShortText(name), TShortText(fallback)).toString()
                : fallback;
}

void TCurlProtocol::log(const QString &text, bool detail)
{
    if (Core)
        Core->AddToLog(TShortText(m_traits.logTag + text), detail ? 1 : 0);
}

void TCurlProtocol::logException(const QString &text)
{
    if (Core)
        Core->AddToLog(TShortText(m_traits.exceptionTag + text), 0);
}

void TCurlProtocol::SetLanguage(const TShortText &Lang)
{
    QString error;
    if (!m_texts.SetLanguage(Lang.toString(), &error))
        logException(error);
}

void TCurlProtocol::downloadDestroyed(TCurlDownload *download)
{
    m_downloads.removeOne(download);
    m_released.removeOne(download);
    statusChanged(download, download->Status, kNoStatus);
    ownedFileChanged(download, download->ownedPath(), QString());
}

void TCurlProtocol::statusChanged(TCurlDownload *download, quint8 from, quint8 to)
{
    // A background check holds no connection of the user's downloads and is
    // not among the files they count.
    if (!download->background()) {
        if (from < m_statusCount.size())
            --m_statusCount[from];
        if (to < m_statusCount.size())
            ++m_statusCount[to];
    }
    if (from == dsWaiting)
        m_queue.remove(download);
    if (to == dsWaiting)
        m_queue.add(download, download->order());
    if (to == dsRunning && !m_speedTimer->isActive())
        m_speedTimer->start();
    else if (from == dsRunning && m_statusCount[dsRunning] == 0)
        m_speedTimer->stop();
}

void TCurlProtocol::applySpeedLimit()
{
    const qint64 kilobytes = settingBool(QStringLiteral("LimitSpeed"), false) ? settingInt(QStringLiteral("MaxSpeed"), 0) : 0;
    m_engine.setSpeedLimit(std::clamp<qint64>(kilobytes, 0, INT32_MAX) * 1024);
}

void TCurlProtocol::setBackground(TCurlDownload *download, bool background)
{
    if (download->background() == background)
        return;
    statusChanged(download, download->Status, kNoStatus);
    download->m_background = background;
    statusChanged(download, kNoStatus, download->Status);
}

void TCurlProtocol::ownedFileChanged(TCurlDownload *download, const QString &oldPath, const QString &newPath)
{
    if (!oldPath.isEmpty())
        m_ownedFiles.remove(oldPath, download);
    if (!newPath.isEmpty())
        m_ownedFiles.insert(newPath, download);
}

void TCurlProtocol::releaseLater(TCurlDownload *download, bool listed)
{
    m_listChanged = m_listChanged || listed;
    if (m_released.contains(download))
        return;
    m_released.append(download);
    if (m_released.size() == 1)
        QTimer::singleShot(0, &m_timers, [this]() { freeReleased(); });
}

void TCurlProtocol::freeReleased()
{
    const QList<TCurlDownload *> released = std::exchange(m_released, {});
    bool freed = false;
    for (TCurlDownload *download : released) {
        // Taken up again meanwhile (restarted, or owned anew): it stays.
        if (!m_downloads.contains(download) || download->Project || download->Status < dsDone)
            continue;
        if (download->busy()) {
            m_released.append(download);
        } else {
            download->Free();
            freed = true;
        }
    }
    // What was deleted stays deleted, even if the program is killed before
    // its next save.
    if (freed && std::exchange(m_listChanged, false))
        SaveOptions();
    // One still inside a callback (a dialog may be open) is tried again later.
    if (!m_released.isEmpty())
        QTimer::singleShot(100, &m_timers, [this]() { freeReleased(); });
}

bool TCurlProtocol::leaving(const TCurlDownload *download) const
{
    return !download->Project && download->Status >= dsDone
           && (download->m_endingInProject || m_released.contains(download));
}

void TCurlProtocol::keepPartMaps()
{
    qint64 received = 0;
    bool filling = false;
    for (const TCurlDownload *download : std::as_const(m_downloads)) {
        if (download->listed() && download->fillingInPlace()) {
            filling = true;
            received += download->Received;
        }
    }
    if (!filling || received == m_mapReceived)
        return;
    if (m_mapSaved.isValid() && !m_mapSaved.hasExpired(kPartMapSaveMs))
        return;
    m_mapReceived = received;
    m_mapSaved.start();
    // Not flushed to the disk: a flush waits for the file system's journal,
    // and after a large crawl that means writing back the crawl's pages
    // and the big file's own, a wait of a second or more that holds up the
    // transfer writing beside it. The rename alone keeps the list whole
    // through a kill, and what a lost list costs is only parts fetched again.
    saveList(false);
}

QString TCurlProtocol::resolvedFolder(const QString &folder)
{
    if (folder != m_resolvedFor || !m_resolvedAt.isValid() || m_resolvedAt.hasExpired(1000)) {
        m_resolved = FileSafety::resolvedFolder(folder);
        m_resolvedFor = folder;
        m_resolvedAt.start();
    }
    return m_resolved;
}

bool TCurlProtocol::fileInUse(const QString &path, const TCurlDownload *asking) const
{
    const auto [first, last] = m_ownedFiles.equal_range(QDir::cleanPath(path));
    return std::any_of(first, last, [asking](const TCurlDownload *download) { return download != asking; });
}

void TCurlProtocol::queueLater()
{
    // Not from inside the callback that ended a transfer: the host may still
    // be working on that download. One pass serves every transfer that
    // ended meanwhile.
    if (m_queuePending)
        return;
    m_queuePending = true;
    QTimer::singleShot(0, &m_timers, [this]() {
        m_queuePending = false;
        ProcessQueue();
    });
}

QString TCurlProtocol::listPath() const
{
    return QDir(PluginLibrary::GetProgramFolder()).filePath(m_traits.listFile);
}

QString TCurlProtocol::startsPath() const
{
    return QDir(PluginLibrary::GetProgramFolder()).filePath(QFileInfo(m_traits.listFile).completeBaseName()
                                                           + QStringLiteral(".starts"));
}

void TCurlProtocol::recordStart(TCurlDownload *download)
{
    if (!m_listRead)
        return;
    QByteArray line;
    {
        QXmlStreamWriter writer(&line);
        download->writeState(writer, true, dsRunning);
    }
    line += '\n';
    // Kept open between starts; a program folder changed meanwhile (tests
    // do) gets a record of its own.
    const QString path = startsPath();
    if (m_startsFd >= 0 && path != m_startsOpened)
        closeStarts();
    if (m_startsFd < 0) {
        // Only its owner may read it, as the list: it holds logins.
        m_startsFd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                            0600);
        m_startsOpened = path;
    }
    if (m_startsFd >= 0) {
        m_startsRecorded = true;
        if (::write(m_startsFd, line.constData(), size_t(line.size())) == ssize_t(line.size()))
            return;
        closeStarts();
    }
    // The claim must reach the disk one way or the other.
    log(QStringLiteral("Cannot record a start in ") + path + QStringLiteral("; writing the whole list"));
    SaveOptions();
}

void TCurlProtocol::closeStarts()
{
    if (m_startsFd >= 0)
        ::close(m_startsFd);
    m_startsFd = -1;
}

void TCurlProtocol::SaveOptions()
{
    saveList(true);
}

namespace {

// Puts text in place of the file at path in one rename, without waiting for
// the disk; only its owner may read it. Empty, or why it failed.
QString replaceListUnsynced(const QString &path, const QByteArray &text)
{
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(strerror(errno));
    QString problem;
    {
        QFile file;
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            problem = file.errorString();
        } else if (file.write(text) != text.size() || !file.flush()) {
            problem = file.errorString();
        }
    }
    if (problem.isEmpty() && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        problem = QString::fromLocal8Bit(strerror(errno));
    if (!problem.isEmpty())
        ::unlink(temporary.constData());
    return problem;
}

} // namespace

void TCurlProtocol::saveList(bool synced)
{
    QByteArray text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("Downloads"));
    for (TCurlDownload *download : m_downloads)
        if (download->listed() && !leaving(download))
            download->writeState(writer, true);
    writer.writeEndElement();
    writer.writeEndDocument();
    // The list holds logins: only its owner may read it (mkostemp makes
    // its file so).
    if (!synced) {
        const QString problem = replaceListUnsynced(listPath(), text);
        if (!problem.isEmpty()) {
            log(QStringLiteral("Cannot save the download list: ") + problem);
            return;
        }
    } else {
        QSaveFile file(listPath());
        if (!file.open(QIODevice::WriteOnly)) {
            log(QStringLiteral("Cannot save the download list: ") + file.errorString());
            return;
        }
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(text);
        if (!file.commit()) {
            log(QStringLiteral("Cannot save the download list: ") + file.errorString());
            return;
        }
    }
    // The list holds every start recorded so far.
    if (std::exchange(m_startsRecorded, false)) {
        closeStarts();
        ::unlink(QFile::encodeName(startsPath()).constData());
    }
}

void TCurlProtocol::LoadOptions()
{
    QList<TCurlDownload *> loaded;
    // Starts recorded after the list was last written (the program was
    // killed before it wrote the list again) are newer than what it holds.
    for (const bool starts : {false, true}) {
        const QString path = starts ? startsPath() : listPath();
        const QString damage = readList(path, starts, loaded);
        if (damage.isEmpty())
            continue;
        // A kill while a start was being recorded cuts the record's last
        // line: that costs only the line.
        if (starts) {
            log(QStringLiteral("Broken record of starts (") + damage + QStringLiteral("): ") + path);
            continue;
        }
        // What was read goes on; the file is replaced at the next save.
        QString copy;
        log(BrokenList::keep(path, damage, &copy));
        BrokenList::tell(&m_timers, m_texts, path, damage, copy);
    }
    m_listRead = true;
    if (Core) {
        for (TCurlDownload *download : std::as_const(loaded))
            Core->AddedDownload(download);
    }
}

QString TCurlProtocol::readList(const QString &path, bool starts, QList<TCurlDownload *> &loaded)
{
    QFile file(path);
    if (!file.exists())
        return QString();
    // A saved list is small; a huge one is not ours.
    if (file.size() > kCurlMaxMemoryContent)
        return QStringLiteral("larger than %1 bytes").arg(kCurlMaxMemoryContent);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    QXmlStreamReader reader;
    // The start record is a row of elements: read as the list's children.
    if (starts)
        reader.addData(QByteArrayLiteral("<Downloads>") + file.readAll() + QByteArrayLiteral("</Downloads>"));
    else
        reader.setDevice(&file);
    if (!reader.readNextStartElement() || reader.name().compare(QLatin1String("Downloads"), Qt::CaseInsensitive) != 0)
        return reader.hasError() ? reader.errorString() : QStringLiteral("not a list of downloads");
    int dropped = 0;
    while (reader.readNextStartElement()) {
        if (reader.name().compare(QLatin1String("Download"), Qt::CaseInsensitive) != 0) {
            reader.skipCurrentElement();
            continue;
        }
        const QString url = reader.attributes().value(QLatin1String("Url")).toString();
        auto *download = static_cast<TCurlDownload *>(CreateDownload(url));
        if (!download) {
            ++dropped;
            reader.skipCurrentElement();
            continue;
        }
        if (!download->readState(reader)) {
            ++dropped;
            download->Free();
            continue;
        }
        TCurlDownload *earlier = starts ? recordedEarlier(download, loaded) : nullptr;
        if (!earlier) {
            loaded.append(download);
            continue;
        }
        // The newer state takes the older one's place in the list and in
        // the queue.
        loaded[loaded.indexOf(earlier)] = download;
        const qsizetype listAt = m_downloads.indexOf(earlier);
        const quint64 order = earlier->order();
        earlier->Free();
        m_downloads.removeOne(download);
        m_downloads.insert(listAt, download);
        const bool queued = m_queue.contains(download);
        m_queue.remove(download);
        download->setOrder(order);
        if (queued)
            m_queue.add(download, order);
    }
    if (reader.hasError())
        return reader.errorString();
    if (dropped > 0)
        return QStringLiteral("%1 unreadable entries left out").arg(dropped);
    return QString();
}

TCurlDownload *TCurlProtocol::recordedEarlier(const TCurlDownload *download, const QList<TCurlDownload *> &loaded) const
{
    TCurlDownload *unnamed = nullptr;
    for (TCurlDownload *earlier : loaded) {
        if (earlier == download || earlier->Url != download->Url)
            continue;
        if (earlier->FileName.toString() == download->FileName.toString())
            return earlier;
        if (!unnamed && earlier->FileName.toString().isEmpty())
            unnamed = earlier;
    }
    return unnamed;
}

qint32 TCurlProtocol::GetMaxConnections()
{
    return qint32(std::clamp<qint64>(settingInt(QStringLiteral("MaxDownloads"), 3), 1, 1000));
}

QString TCurlProtocol::GetProtocol(qint32 Index)
{
    return m_traits.schemes.value(Index);
}

qint32 TCurlProtocol::GetActiveCount()
{
    return m_statusCount[dsRunning];
}

qint32 TCurlProtocol::GetPendingCount()
{
    return m_statusCount[dsWaiting] + m_statusCount[dsRunning] + m_statusCount[dsPaused];
}

qint64 TCurlProtocol::GetTotalSpeed()
{
    return m_engine.totalSpeed();
}

TPluginDownload *TCurlProtocol::GetDownload(qint32 Index)
{
    return Index >= 0 && Index < m_downloads.size() ? m_downloads[Index] : nullptr;
}

void TCurlProtocol::ProcessQueue()
{
    if (m_processing)
        return;
    m_processing = true;
    try {
        const qint32 limit = GetMaxConnections();
        // A full set of connections costs nothing; otherwise each free one
        // takes the first waiting download of the highest rank.
        while (m_statusCount[dsRunning] < limit) {
            TCurlDownload *download = m_queue.next();
            if (!download)
                break;
            // A notifier may free, start or change others meanwhile: the
            // queue is asked afresh each time.
            download->SetStatus(dcStart);
            // One that could not leave the queue ends the pass.
            if (m_queue.contains(download))
                break;
        }
    } catch (...) {
        logException(QStringLiteral("ProcessQueue"));
    }
    m_processing = false;
}

void TCurlProtocol::StopAll()
{
    for (TCurlDownload *download : QList<TCurlDownload *>(m_downloads)) {
        if (m_downloads.contains(download) && download->Status == dsRunning)
            download->SetStatus(dcQueue);
    }
}

TPluginDownload *TCurlProtocol::CreateDownload(const QString &Url)
{
    const QString scheme = urlScheme(Url);
    if (!m_traits.schemes.contains(scheme))
        return nullptr;
    auto *download = new TCurlDownload(this, Url.trimmed());
    download->setOrder(m_nextOrder++);
    m_downloads.append(download);
    statusChanged(download, kNoStatus, download->Status);
    return download;
}

TPluginDownload *TCurlProtocol::FindDownload(const QString &Url)
{
    const QString wanted = Url.trimmed();
    for (TCurlDownload *download : m_downloads)
        if (download->Url.compare(wanted, Qt::CaseInsensitive) == 0)
            return download;
    return nullptr;
}
