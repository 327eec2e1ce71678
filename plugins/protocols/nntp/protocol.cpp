/*
 * Implements the news protocol plug-in's side toward the host: it owns the downloads, reads them
 * from and writes them to an XML list file, starts waiting downloads up to a configured limit, and
 * hands transfers to a worker thread. Each transfer gets a fresh id mapped to its download in
 * m_byTransfer; the worker's signals arrive as queued calls on m_context, and each handler looks
 * the download up by that id, so reports for a forgotten or finished transfer are dropped.
 * SaveOptions and recordStart write nothing until LoadOptions has read the list. Deletions go
 * through releaseLater, which frees stopped downloads on the next event-loop turn and rewrites the
 * list when a freed one was listed.
 */
#include "protocol.h"

#include "download.h"
#include "poststore.h"
#include "worker.h"

#include "contract/brokenlist.h"
#include "contract/pluginlibrary.h"
#include "contract/sivanocore.h"
#include "base/utils.h"


#include <QSet>
#include <QTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <utility>

namespace {

// The options section the news downloads read.
const TShortText OptionsSection("DownNntp");

} // namespace

TNntpProtocol::TNntpProtocol(TSivanoCore *core)
    : TPluginProtocol(core)
{
    // One entry: GetProtocol answers only index 0, and the other per-entry getters ignore their
    // index.
    EntryCount = 1;
    Title = TShortText("NNTP 1.0");
    m_thread.setObjectName(QStringLiteral("NntpWorker"));
    // Created without a parent so it can be moved to m_thread; the destructor deletes it inside
    // that thread.
    m_worker = new NntpWorker;
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

TNntpProtocol::~TNntpProtocol()
{
    // Downloads of projects are freed by their projects; they only lose us.
    const QList<TNntpDownload *> downloads = m_downloads;
    for (TNntpDownload *download : downloads) {
        if (download->Project)
            download->detach();
        else
            download->Free();
    }
    m_downloads.clear();
    m_byTransfer.clear();
    NntpWorker *worker = m_worker;
    // Deletes the worker in its own thread and blocks until that is done, so no worker code runs
    // once the thread is told to quit.
    QMetaObject::invokeMethod(worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

qint32 TNntpProtocol::GetImageIndex(qint32)
{
    return -1;
}

QKeySequence TNntpProtocol::GetShortCut(qint32)
{
    return {};
}

TShortText TNntpProtocol::GetName(qint32)
{
    return TShortText("NNTP");
}

TShortText TNntpProtocol::GetCaption(qint32)
{
    return TShortText("NNTP");
}

TShortText TNntpProtocol::GetHint(qint32)
{
    return TShortText("News servers");
}

void TNntpProtocol::LoadOptions()
{
    readSettings();
    // std::exchange returns the old flag, so only the first call reads the list; later calls only
    // reread the settings.
    if (!std::exchange(m_listRead, true))
        readList();
}

void TNntpProtocol::readSettings()
{
    // Clamped to 1..100 with a default of 3: a stored 0 gives 1, a stored 500 gives 100.
    m_maxDownloads = int(std::clamp<qint64>(Core->GetOptionPlugInt(OptionsSection, TShortText("MaxDownloads"), 3), 1, 100));
}

void TNntpProtocol::readList()
{
    // Downloads that survive reading; they are announced to the host only at the end, after any
    // damage has been handled.
    QList<TNntpDownload *> loaded;
    // A download started again after the list was written has a newer
    // state in the start record: it takes the older one's place.
    const auto sameDownload = [](const TNntpDownload *a, const TNntpDownload *b) {
        // a != b keeps a download from matching itself.
        return a != b && a->Url == b->Url && a->savePath() == b->savePath();
    };
    QString listDamage;
    const QStringList problems = m_list.read([&](QXmlStreamReader &reader, bool fromStarts) {
        auto *download = new TNntpDownload(this, QString());
        m_downloads.append(download);
        download->readState(reader);
        if (!download->Url.startsWith(QLatin1String("news://"), Qt::CaseInsensitive)) {
            download->Free();
            return;
        }
        // Only rows from the start record are matched against earlier ones; rows of the list
        // itself are all kept as read.
        const auto earlier = fromStarts ? std::find_if(loaded.begin(), loaded.end(),
                                                       [&](TNntpDownload *d) { return sameDownload(d, download); })
                                        : loaded.end();
        if (earlier == loaded.end()) {
            loaded.append(download);
            return;
        }
        // The newer download takes the older one's slot in loaded; its position in m_downloads is
        // found before the older one is freed, and the newer one is moved from the end to that
        // position, so the list keeps its order.
        TNntpDownload *older = std::exchange(*earlier, download);
        const qsizetype at = m_downloads.indexOf(older);
        older->Free();
        m_downloads.removeOne(download);
        m_downloads.insert(at, download);
    }, &listDamage);
    // The rows read before a fault are kept, and the next save writes the
    // list anew: the damaged list is kept beside it first, and the user
    // hears of it.
    for (const QString &problem : problems) {
        // The damage itself is also among the problems; it is skipped here because it is handled
        // on its own below.
        if (problem != listDamage)
            logFailure("LoadOptions", problem);
    }
    if (!listDamage.isEmpty()) {
        QString copy;
        const QString line = BrokenList::keep(m_list.listPath(), listDamage, &copy);
        if (Core)
            Core->AddToLog(TShortText(line), 0);
        BrokenList::tell(&m_context, m_texts, m_list.listPath(), listDamage, copy);
    }
    // Announced only now, so a download replaced by a newer start record is never reported to the
    // host.
    for (TNntpDownload *download : std::as_const(loaded))
        Core->AddedDownload(download);
}

void TNntpProtocol::SaveOptions()
{
    // Returns without writing until LoadOptions has set m_listRead.
    if (!m_listRead)
        return;
    QByteArray text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("Downloads"));
    for (const TNntpDownload *download : std::as_const(m_downloads)) {
        // One the user deleted is on its way out.
        if (download->listed() && !m_released.contains(download))
            download->writeState(writer, download->Status);
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    QString error;
    // The whole list is rewritten on each save; a failure is only logged and not retried.
    if (!m_list.save(text, &error))
        logFailure("SaveOptions", QStringLiteral("cannot save the download list: ") + error);
}

void TNntpProtocol::recordStart(TNntpDownload *download)
{
    if (!m_listRead)
        return;
    QByteArray element;
    {
        QXmlStreamWriter writer(&element);
        download->writeState(writer, download->Status);
    }
    QString error;
    // appendStart adds one element to the start record; when it fails, SaveOptions writes the
    // whole list instead, which holds this download if it is listed.
    if (m_list.appendStart(element, &error))
        return;
    // The start must reach the disk one way or the other.
    logFailure("recordStart", error + QStringLiteral("; writing the whole list"));
    SaveOptions();
}

void TNntpProtocol::partDone(TNntpDownload *finished)
{
    QString folder;
    QString name;
    int part = 0;
    int count = 0;
    // A download that is not part of a post needs no check.
    if (!finished->postPart(&folder, &name, &part, &count))
        return;
    // A part fetched again after its post was joined (the program ended
    // before its list knew the part's end) waits for parts the join took
    // away, for good. Once the list has every part of the post done, and
    // none running, what is left of the post on disk can never join.
    const QString post = NntpPostStore::PostId(folder, name, count);
    QSet<int> done;
    // Any part of the same post that is not done ends the check at once; released downloads are
    // skipped.
    for (TNntpDownload *download : std::as_const(m_downloads)) {
        QString otherFolder;
        QString otherName;
        int otherPart = 0;
        int otherCount = 0;
        if (m_released.contains(download) || !download->postPart(&otherFolder, &otherName, &otherPart, &otherCount)
            || NntpPostStore::PostId(otherFolder, otherName, otherCount) != post)
            continue;
        if (download->Status != dsDone)
            return;
        // A set, so a part listed twice counts once: with count 3 and parts 1, 3, 3 done, the size
        // is 2 and nothing is discarded.
        done.insert(otherPart);
    }
    if (done.size() < count)
        return;
    NntpPostStore store(folder, name, count);
    // A store that is already settled is left alone; only an unsettled one is discarded.
    if (!store.isSettled())
        store.discard();
}

void TNntpProtocol::SetLanguage(const TShortText &Lang)
{
    QString error;
    // A language that fails to load is only logged.
    if (!m_texts.SetLanguage(Lang.toString(), &error))
        logFailure("SetLanguage", error);
}

void TNntpProtocol::OptionsChanged()
{
    readSettings();
}

void TNntpProtocol::Idle()
{
}

void TNntpProtocol::ShowAbout()
{
}

void TNntpProtocol::ShowOptions()
{
}

void TNntpProtocol::SetSkin(const TShortText &)
{
}

TShortText TNntpProtocol::SendMessage(const TShortText &, const TShortText &)
{
    return {};
}

QObject *TNntpProtocol::GetObject()
{
    return nullptr;
}

qint32 TNntpProtocol::GetMaxConnections()
{
    return m_maxDownloads;
}

QString TNntpProtocol::GetProtocol(qint32 Index)
{
    return Index == 0 ? QStringLiteral("news") : QString();
}

qint32 TNntpProtocol::GetActiveCount()
{
    // Counted over all downloads on each call.
    return qint32(std::count_if(m_downloads.cbegin(), m_downloads.cend(), [](TNntpDownload *d) { return d->isActive(); }));
}

qint32 TNntpProtocol::GetPendingCount()
{
    // Pending means active or waiting.
    return qint32(std::count_if(m_downloads.cbegin(), m_downloads.cend(),
                                [](TNntpDownload *d) { return d->isActive() || d->isWaiting(); }));
}

qint64 TNntpProtocol::GetTotalSpeed()
{
    qint64 total = 0;
    for (TNntpDownload *download : std::as_const(m_downloads))
        total += download->GetSpeed();
    return total;
}

TPluginDownload *TNntpProtocol::GetDownload(qint32 Index)
{
    // An index out of range gives nullptr.
    return Index >= 0 && Index < m_downloads.size() ? m_downloads[Index] : nullptr;
}

void TNntpProtocol::ProcessQueue()
{
    // Guarded, so anything thrown is logged and never reaches the host.
    guarded("ProcessQueue", 0, [this] {
        int active = GetActiveCount();
        // A copy, because begin() may change m_downloads; the contains check below skips any
        // removed meanwhile.
        const QList<TNntpDownload *> downloads = m_downloads;
        for (TNntpDownload *download : downloads) {
            // With a limit of 3 and 2 active, only the first waiting download begins before the
            // loop stops.
            if (active >= m_maxDownloads)
                break;
            if (m_downloads.contains(download) && download->isWaiting()) {
                download->begin();
                // Counted here rather than asking GetActiveCount again after each begin().
                ++active;
            }
        }
        return 0;
    });
}

void TNntpProtocol::StopAll()
{
    const QList<TNntpDownload *> downloads = m_downloads;
    // The program is ending: what was running is saved as waiting, to go
    // on at the next start.
    for (TNntpDownload *download : downloads) {
        // Only active downloads are touched; waiting, stopped and done ones keep their status.
        if (m_downloads.contains(download) && download->isActive()) {
            download->SetStatus(dcPause);
            download->SetStatus(dcQueue);
        }
    }
}

TPluginDownload *TNntpProtocol::CreateDownload(const QString &Url)
{
    return guarded<TPluginDownload *>("CreateDownload", nullptr, [this, &Url] {
        // The address is trimmed, but neither its scheme nor duplicates are checked here.
        auto *download = new TNntpDownload(this, Url.trimmed());
        m_downloads.append(download);
        return download;
    });
}

TPluginDownload *TNntpProtocol::FindDownload(const QString &Url)
{
    for (TNntpDownload *download : std::as_const(m_downloads)) {
        // An exact, case-sensitive comparison, so an address with surrounding spaces never matches
        // one stored trimmed.
        if (download->Url == Url)
            return download;
    }
    return nullptr;
}

quint64 TNntpProtocol::startTransfer(TNntpDownload *download, const NntpRequest &request)
{
    // Ids start at 1 and only grow, so no id is reused and a late report for an old id never
    // reaches a newer transfer.
    const quint64 id = ++m_lastTransfer;
    m_byTransfer.insert(id, download);
    // The callback wires the transfer's signals once the worker has created it.
    m_worker->startTransfer(id, request, [this, id](NntpTransfer *transfer) { connectTransfer(transfer, id); });
    return id;
}

void TNntpProtocol::stopTransfer(quint64 id)
{
    // Only ids still mapped are stopped, so a second stop, or one after the transfer finished,
    // does nothing.
    if (m_byTransfer.remove(id))
        m_worker->stopTransfer(id);
}

void TNntpProtocol::releaseLater(TNntpDownload *download)
{
    // A download already waiting for release is not added twice.
    if (m_released.contains(download))
        return;
    m_released.append(download);
    // Only the first download of a batch schedules the timer; later ones are freed in the same
    // pass.
    if (m_released.size() > 1)
        return;
    QTimer::singleShot(0, &m_context, [this] {
        // The list is emptied before freeing, so a releaseLater during this pass starts a new
        // batch.
        const QList<TNntpDownload *> released = std::exchange(m_released, {});
        bool listed = false;
        for (TNntpDownload *download : released) {
            // Started again or taken by a project meanwhile: it stays.
            if (m_downloads.contains(download) && !download->Project && download->Status == dsStopped) {
                // Remembers whether any freed download was in the list file, so the file is
                // rewritten only then.
                listed = listed || download->listed();
                download->Free();
            }
        }
        // What was deleted stays deleted, even after a kill.
        if (listed)
            SaveOptions();
    });
}

void TNntpProtocol::forget(TNntpDownload *download)
{
    // Removes every trace of the download: transfers still mapped to it are stopped in the worker,
    // so their later reports find no download.
    m_downloads.removeAll(download);
    m_released.removeAll(download);
    for (auto it = m_byTransfer.begin(); it != m_byTransfer.end();) {
        if (it.value() == download) {
            m_worker->stopTransfer(it.key());
            it = m_byTransfer.erase(it);
        } else {
            ++it;
        }
    }
}

TNntpDownload *TNntpProtocol::downloadOf(quint64 transferId) const
{
    return m_byTransfer.value(transferId);
}

// Runs in the worker thread: the reports cross to this thread as queued
// calls, where the download (if it still wants them) takes them.
void TNntpProtocol::connectTransfer(NntpTransfer *transfer, quint64 id)
{
    QObject *context = &m_context;
    // Each report looks the download up by id at delivery, so reports arriving after forget or
    // stopTransfer are dropped.
    QObject::connect(transfer, &NntpTransfer::logLine, context, [this, id](const QString &text) {
        if (TNntpDownload *d = downloadOf(id))
            d->onLog(text);
    });
    QObject::connect(transfer, &NntpTransfer::received, context, [this, id](qint64 bytes) {
        if (TNntpDownload *d = downloadOf(id))
            d->onReceived(bytes);
    });
    QObject::connect(transfer, &NntpTransfer::progress, context, [this, id](qint64 position, qint64 max) {
        if (TNntpDownload *d = downloadOf(id))
            d->onProgress(position, max);
    });
    QObject::connect(transfer, &NntpTransfer::sizeKnown, context, [this, id](qint64 size) {
        if (TNntpDownload *d = downloadOf(id))
            d->onSize(size);
    });
    QObject::connect(transfer, &NntpTransfer::valueFound, context, [this, id](const QString &name, const QString &value) {
        if (TNntpDownload *d = downloadOf(id))
            d->onValue(name, value);
    });
    QObject::connect(transfer, &NntpTransfer::headerFound, context, [this, id](const QStringList &values) {
        if (TNntpDownload *d = downloadOf(id))
            d->onHeader(values);
    });
    // Stored by post, not by transfer, so it is kept even when no download is mapped to the id any
    // more.
    QObject::connect(transfer, &NntpTransfer::partsAbsent, context, [this](const QString &post, const QList<int> &parts) {
        // Only the newest overviews count; a flood of them is not kept.
        if (m_absentParts.size() >= MaxAbsentPosts && !m_absentParts.contains(post))
            m_absentParts.clear();
        m_absentParts.insert(post, parts);
    });
    QObject::connect(transfer, &NntpTransfer::finished, context,
                     [this, id](bool ok, const QString &fileName, const QByteArray &content) {
                         // take removes the mapping, so later reports for this id are dropped and
                         // stopTransfer on it does nothing.
                         TNntpDownload *d = m_byTransfer.take(id);
                         if (d)
                             d->onFinished(ok, fileName, content);
                         // A connection came free.
                         ProcessQueue();
                     });
}

void TNntpProtocol::logFailure(const char *what, const QString &error)
{
    // Logged as, for example, "NNTP SaveOptions failed: " followed by the error.
    PluginLibrary::logFailure(Core, QStringLiteral("NNTP %1 failed: %2").arg(QLatin1String(what), error));
}

QString TNntpProtocol::spoolFolder() const
{
    // The configured folder, trimmed, is passed to GetSpoolDir together with the program folder.
    const QString configured = Core->GetOption(TShortText("NntpSpool"), TShortText("")).toString().trimmed();
    return TSUtils::GetSpoolDir(configured, PluginLibrary::GetProgramFolder());
}
