#include "protocol.h"

#include "contract/brokenlist.h"
#include "contract/notifier.h"
#include "contract/pluginlibrary.h"
#include "base/filesafety.h"
#include "base/utils.h"
#include "download.h"

#include <QDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <utility>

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
    , m_list(traits.listFile)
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

void TCurlProtocol::recordStart(TCurlDownload *download)
{
    if (!m_listRead)
        return;
    QByteArray element;
    {
        QXmlStreamWriter writer(&element);
        download->writeState(writer, true, dsRunning);
    }
    QString error;
    if (m_list.appendStart(element, &error))
        return;
    // The claim must reach the disk one way or the other.
    log(QStringLiteral("Cannot record a start in ") + m_list.startsPath() + QStringLiteral("; writing the whole list"));
    SaveOptions();
}

void TCurlProtocol::SaveOptions()
{
    saveList(true);
}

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
    QString error;
    if (!m_list.save(text, &error, synced))
        log(QStringLiteral("Cannot save the download list: ") + error);
}

void TCurlProtocol::LoadOptions()
{
    QList<TCurlDownload *> loaded;
    // Entries of the list and of the start record that made no download.
    int droppedFromList = 0;
    int droppedFromStarts = 0;
    // Starts recorded after the list was last written (the program was
    // killed before it wrote the list again) are newer than what it holds.
    QString listDamage;
    const QStringList problems = m_list.read([&](QXmlStreamReader &reader, bool fromStarts) {
        if (!readListRow(reader, fromStarts, loaded))
            ++(fromStarts ? droppedFromStarts : droppedFromList);
    }, &listDamage);
    // A kill while a start was being recorded cuts the record's last line:
    // that costs only the line.
    for (const QString &problem : problems)
        if (problem != listDamage)
            log(problem);
    if (droppedFromStarts > 0)
        log(QStringLiteral("Broken record of starts (%1 unreadable entries left out): ").arg(droppedFromStarts)
            + m_list.startsPath());
    if (listDamage.isEmpty() && droppedFromList > 0)
        listDamage = QStringLiteral("%1 unreadable entries left out").arg(droppedFromList);
    if (!listDamage.isEmpty()) {
        // What was read goes on; the file is replaced at the next save.
        QString copy;
        log(BrokenList::keep(m_list.listPath(), listDamage, &copy));
        BrokenList::tell(&m_timers, m_texts, m_list.listPath(), listDamage, copy);
    }
    m_listRead = true;
    if (Core) {
        for (TCurlDownload *download : std::as_const(loaded))
            Core->AddedDownload(download);
    }
}

bool TCurlProtocol::readListRow(QXmlStreamReader &reader, bool fromStarts, QList<TCurlDownload *> &loaded)
{
    const QString url = reader.attributes().value(QLatin1String("Url")).toString();
    auto *download = static_cast<TCurlDownload *>(CreateDownload(url));
    if (!download) {
        reader.skipCurrentElement();
        return false;
    }
    if (!download->readState(reader)) {
        download->Free();
        return false;
    }
    TCurlDownload *earlier = fromStarts ? recordedEarlier(download, loaded) : nullptr;
    if (!earlier) {
        loaded.append(download);
        return true;
    }
    // The newer state takes the older one's place in the list and in the
    // queue.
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
    return true;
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
