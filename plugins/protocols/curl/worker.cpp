#include "worker.h"

#include "address.h"
#include "answerheader.h"
#include "handlesetup.h"
#include "hostbook.h"
#include "segmentwriter.h"
#include "speedbudget.h"
#include "transferstate.h"

#include <QMutexLocker>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

// How often progress reaches the owner.
constexpr qint64 kProgressIntervalMs = 250;
// Finished handles kept for the next transfers: each holds libcurl's read
// buffer, which would otherwise be taken and given back for every file.
constexpr std::size_t kIdleHandles = 32;

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

CurlWorker::CurlWorker(CurlSpeedBudget *budget, CurlHostBook *hosts, int connectionShare)
    : m_speed(budget)
    , m_hosts(hosts)
    , m_budget(connectionShare)
{
    initCurlOnce();
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, long(m_budget));
    curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, long(std::min(m_budget, 256)));
    m_clock.start();
}

CurlWorker::~CurlWorker()
{
    m_quit.store(true);
    wake();
    wait();
    for (CURL *easy : m_idle)
        curl_easy_cleanup(easy);
    curl_multi_cleanup(m_multi);
}

void CurlWorker::wake()
{
    curl_multi_wakeup(m_multi);
}

void CurlWorker::post(const std::shared_ptr<CurlTransferState> &state, bool start)
{
    if (start)
        m_load.fetch_add(1);
    {
        QMutexLocker lock(&m_commandMutex);
        m_commands.push_back({state, start});
    }
    if (!isRunning())
        QThread::start();
    // A loop that is not waiting takes the command on its next turn: it
    // looks at the commands after saying it waits and before it does.
    if (m_waiting.load() && !m_woken.exchange(true))
        wake();
}

void CurlWorker::run()
{
    while (!m_quit.load()) {
        takeCommands();
        refill();
        startDueSegments();
        int running = 0;
        curl_multi_perform(m_multi, &running);
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CurlSegment *segment = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &segment);
            if (segment)
                finished(segment, message->data.result);
        }
        publish(false);
        deliver();
        int timeout = 100;
        if (m_speed->limit.load() > 0)
            timeout = 20;
        // A part split off or a retry waiting for its time must not sit out
        // a whole wait with no socket of its own to wake the loop.
        // At least a millisecond: a part that cannot start is not spun on.
        timeout = int(std::clamp<qint64>(msUntilDueSegment(), 1, timeout));
        m_waiting.store(true);
        bool idle = false;
        {
            QMutexLocker lock(&m_commandMutex);
            idle = m_commands.empty();
        }
        if (idle)
            curl_multi_poll(m_multi, nullptr, 0, timeout, nullptr);
        m_waiting.store(false);
        m_woken.store(false);
    }
    // Shutting down: every transfer ends where it is, its data on disk.
    takeCommands();
    for (auto &state : std::vector<std::shared_ptr<CurlTransferState>>(m_transfers))
        end(state.get());
    m_transfers.clear();
}

void CurlWorker::takeCommands()
{
    std::deque<Command> commands;
    {
        QMutexLocker lock(&m_commandMutex);
        commands.swap(m_commands);
    }
    for (Command &command : commands) {
        if (command.start) {
            begin(command.state);
        } else {
            end(command.state.get());
            if (std::erase(m_transfers, command.state) > 0)
                m_load.fetch_sub(1);
        }
    }
}

template <typename F>
void CurlWorker::send(CurlTransferState *state, F &&call)
{
    {
        QMutexLocker lock(&state->mutex);
        if (!state->receiver || state->stopRequested)
            return;
    }
    m_outbox.push_back({state->shared_from_this(), std::forward<F>(call)});
}

void CurlWorker::deliver()
{
    if (m_outbox.empty())
        return;
    // The worker object lives in the owner's thread: the batch runs there,
    // and goes with the worker should it be destroyed first.
    QMetaObject::invokeMethod(
        this, [batch = std::exchange(m_outbox, {})]() { handOver(batch); }, Qt::QueuedConnection);
}

void CurlWorker::handOver(const std::vector<Delivery> &batch)
{
    for (const Delivery &delivery : batch) {
        // Looked up for each call: an earlier one may have stopped or
        // destroyed the transfer, or started another run of it.
        CurlTransfer *receiver = nullptr;
        {
            QMutexLocker lock(&delivery.state->mutex);
            if (!delivery.state->stopRequested)
                receiver = delivery.state->receiver;
        }
        if (receiver && receiver->m_state == delivery.state)
            delivery.call(receiver);
    }
}

void CurlWorker::log(CurlTransferState *state, const QString &text)
{
    send(state, [text](CurlTransfer *t) { emit t->logLine(text); });
}

void CurlWorker::begin(const std::shared_ptr<CurlTransferState> &shared)
{
    CurlTransferState *state = shared.get();
    m_transfers.push_back(shared);
    const CurlRequest &request = state->request;
    state->url = request.url;
    state->cookies = request.cookies;
    state->speedSince = m_clock.elapsed();
    state->lastProgressAt = m_clock.elapsed();
    const qint64 startAt = m_clock.elapsed() + std::max(0, request.startDelayMs);

    QMutexLocker lock(&state->mutex);
    qint64 missingTotal = 0;
    bool resume = request.knownSize > 0 && !request.missing.isEmpty() && !request.keepInMemory;
    if (resume) {
        for (const CurlRange &range : request.missing) {
            if (range.start < 0 || range.start >= request.knownSize) {
                resume = false;
                break;
            }
        }
    }
    if (resume) {
        const bool ftpResume = CurlAddress::scheme(request.url) == QLatin1String("ftp");
        for (const CurlRange &range : request.missing) {
            auto segment = std::make_unique<CurlSegment>();
            segment->owner = state;
            segment->pos = range.start;
            segment->end = range.length < 0 ? request.knownSize
                                            : std::min(request.knownSize, range.start + range.length);
            if (segment->end <= segment->pos)
                continue;
            missingTotal += segment->end - segment->pos;
            // The part up to an FTP file's announced end reads on to its
            // real end, as a first try does.
            if (ftpResume && segment->end == request.knownSize)
                segment->end = -1;
            segment->startAt = startAt;
            state->segments.push_back(std::move(segment));
        }
        state->size = request.knownSize;
        state->announcedSize = request.knownSize;
        state->done = request.knownSize - missingTotal;
        state->resumable = true;
        state->truncateOnOpen = false;
        state->stageOverExisting = false;
    } else {
        auto segment = std::make_unique<CurlSegment>();
        segment->owner = state;
        segment->startAt = startAt;
        state->segments.push_back(std::move(segment));
        state->truncateOnOpen = true;
        state->stageOverExisting = !request.keepInMemory;
    }
    state->running = true;
    if (state->segments.empty()) {
        lock.unlock();
        complete(state, CurlOutcome::Done);
    }
}

void CurlWorker::end(CurlTransferState *state)
{
    for (auto &segment : state->segments) {
        detach(segment.get());
        CurlSegmentWriter::flush(segment.get());
    }
    CurlSegmentWriter::closeFile(state);
    CurlSegmentWriter::abandonStaging(state);
    QMutexLocker lock(&state->mutex);
    state->running = false;
    state->stopped.wakeAll();
}

int CurlWorker::activeSegments() const
{
    int count = 0;
    for (const auto &state : m_transfers)
        for (const auto &segment : state->segments)
            if (segment->easy)
                ++count;
    return count;
}

int CurlWorker::freeConnections(const CurlTransferState *state)
{
    int active = 0;
    for (const auto &segment : state->segments)
        if (segment->easy)
            ++active;
    const int allowed = std::clamp(state->request.threadsCount, 1, 16);
    // Until the first answer says what the server allows, one connection.
    return (state->firstAnswerSeen || state->resumable ? allowed : 1) - active;
}

qint64 CurlWorker::msUntilDueSegment() const
{
    const qint64 now = m_clock.elapsed();
    qint64 wait = std::numeric_limits<qint64>::max();
    for (const auto &state : m_transfers) {
        if (!state->running || freeConnections(state.get()) <= 0)
            continue;
        for (const auto &segment : state->segments)
            if (!segment->easy)
                wait = std::min(wait, std::max<qint64>(0, segment->startAt - now));
    }
    return wait;
}

void CurlWorker::startDueSegments()
{
    const qint64 now = m_clock.elapsed();
    for (const auto &shared : std::vector<std::shared_ptr<CurlTransferState>>(m_transfers)) {
        CurlTransferState *state = shared.get();
        if (!state->running)
            continue;
        int room = freeConnections(state);
        for (const auto &segment : state->segments) {
            if (room <= 0)
                break;
            if (!segment->easy && segment->startAt <= now) {
                launch(state, segment.get());
                --room;
            }
        }
    }
}

void CurlWorker::launch(CurlTransferState *state, CurlSegment *segment)
{
    CURL *easy = nullptr;
    if (m_idle.empty()) {
        easy = curl_easy_init();
    } else {
        // Reset when it was put aside: nothing of its last transfer is set.
        easy = m_idle.back();
        m_idle.pop_back();
    }
    segment->easy = easy;
    segment->headersChecked = false;
    segment->discard = false;
    segment->reachedEnd = false;
    segment->paused = false;
    segment->answeredStart = -1;
    segment->acceptRanges = false;
    segment->own.reset();
    segment->answered = false;
    segment->ftp.reset();
    segment->errorBuffer[0] = 0;

    curl_easy_setopt(easy, CURLOPT_PRIVATE, segment);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, segment->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlWorker::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, segment);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlWorker::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, segment);
    CurlHandleSetup::apply(easy, *state, *segment);
    curl_multi_add_handle(m_multi, easy);
}

void CurlWorker::detach(CurlSegment *segment)
{
    if (!segment->easy)
        return;
    curl_multi_remove_handle(m_multi, segment->easy);
    curl_slist_free_all(segment->ftpCommands);
    segment->ftpCommands = nullptr;
    if (m_idle.size() < kIdleHandles) {
        // Every option goes back to its default, the login with the rest.
        curl_easy_reset(segment->easy);
        m_idle.push_back(segment->easy);
    } else {
        curl_easy_cleanup(segment->easy);
    }
    segment->easy = nullptr;
}

size_t CurlWorker::onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *segment = static_cast<CurlSegment *>(user);
    const size_t length = size * count;
    segment->answered = true;
    // FTP replies come here too: the file's data opens, and is whole.
    segment->ftp.take(data, length);
    const CurlAnswerHeader header = CurlAnswerHeader::parse(QByteArray(data, qsizetype(length)));
    switch (header.kind) {
    case CurlAnswerHeader::StatusLine:
        segment->headersChecked = false;
        segment->discard = false;
        segment->acceptRanges = false;
        segment->answeredStart = -1;
        segment->answeredTotal = -1;
        break;
    case CurlAnswerHeader::AcceptRanges:
        segment->acceptRanges = header.acceptsRanges;
        break;
    case CurlAnswerHeader::ContentRange:
        segment->answeredStart = header.rangeStart;
        segment->answeredTotal = header.rangeTotal;
        break;
    case CurlAnswerHeader::SetCookie: {
        CurlTransferState *state = segment->owner;
        const QString cookie = header.cookie;
        if (state->request.enableCookies && CurlAnswerHeader::keepCookie(&state->cookies, cookie)
            && state->cookiesReported < kCurlMaxReportedCookies) {
            ++state->cookiesReported;
            CurlWorker *worker = static_cast<CurlWorker *>(QThread::currentThread());
            worker->send(state, [cookie](CurlTransfer *t) {
                emit t->valueReported(QStringLiteral("cookie"), cookie);
            });
        }
        break;
    }
    case CurlAnswerHeader::Other:
        break;
    }
    return length;
}

size_t CurlWorker::onWrite(char *data, size_t size, size_t count, void *user)
{
    auto *segment = static_cast<CurlSegment *>(user);
    CurlWorker *worker = static_cast<CurlWorker *>(QThread::currentThread());
    return worker->write(segment, data, size * count);
}

bool CurlWorker::checkAnswer(CurlSegment *segment)
{
    CurlTransferState *state = segment->owner;
    const CurlRequest &request = state->request;
    segment->headersChecked = true;
    const bool ftp = CurlAddress::scheme(state->url) == QLatin1String("ftp");
    long code = 0;
    curl_easy_getinfo(segment->easy, CURLINFO_RESPONSE_CODE, &code);
    if (!ftp && code != 200 && code != 206) {
        segment->discard = true;
        return true;
    }
    if (segment->rangeAsked && !ftp) {
        if (code == 200) {
            // The server sends the whole file: start over from its beginning,
            // unless other connections already hold parts of it.
            if (state->segments.size() > 1 || (segment->end >= 0 && state->size >= 0 && segment->end != state->size)) {
                segment->own = CurlProblem{CurlFailure::Changed, CurlWhy::NoResume};
                return false;
            }
            // Never give up more of the file than the answer brings back.
            curl_off_t length = -1;
            curl_easy_getinfo(segment->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            QMutexLocker lock(&state->mutex);
            if (length >= 0 && length < state->done) {
                segment->own = CurlProblem{CurlFailure::Changed, CurlWhy::Shorter,
                                           {QString::number(qint64(length)), QString::number(state->done)}};
                return false;
            }
            // The file starts again from its first byte, with the length this
            // answer gives it: nothing of the old copy is kept in it.
            state->done = 0;
            segment->pos = 0;
            segment->end = -1;
            segment->rangeAsked = false;
            segment->buffer.clear();
            state->size = -1;
            state->resumable = false;
            state->truncateOnOpen = true;
            CurlSegmentWriter::closeFile(state);
            state->firstAnswerSeen = false;
        } else if (segment->answeredStart != segment->pos) {
            segment->own = CurlProblem{CurlFailure::Changed, CurlWhy::OtherPart};
            return false;
        } else if (segment->answeredTotal >= 0 && state->size >= 0 && segment->answeredTotal != state->size) {
            segment->own = CurlProblem{CurlFailure::Changed, CurlWhy::SizeChanged,
                                       {QString::number(segment->answeredTotal), QString::number(state->size)}};
            return false;
        }
    }

    if (!state->firstAnswerSeen) {
        state->firstAnswerSeen = true;
        curl_off_t length = -1;
        curl_easy_getinfo(segment->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        curl_off_t stamp = -1;
        curl_easy_getinfo(segment->easy, CURLINFO_FILETIME_T, &stamp);
        const bool ranges = ftp ? !request.ftpAscii : (segment->acceptRanges || code == 206);
        qint64 size = state->size;
        // An FTP server's SIZE names the whole file.
        if (ftp)
            size = size < 0 ? segment->ftp.announced : size;
        else if (size < 0 && length >= 0)
            size = segment->pos + length;
        {
            QMutexLocker lock(&state->mutex);
            state->size = size;
            state->resumable = ranges && size > 0;
        }
        if (size >= 0) {
            state->announcedSize = size;
            send(state, [size](CurlTransfer *t) { emit t->sizeKnown(size); });
        }
        if (stamp >= 0) {
            const QDateTime date = QDateTime::fromSecsSinceEpoch(stamp, Qt::UTC);
            send(state, [date](CurlTransfer *t) { emit t->dateKnown(date); });
        }
        // A large file from a server that serves parts is split now: this
        // connection keeps the first part, new ones take the rest.
        const int parts = std::clamp(request.threadsCount, 1, 16);
        // Content kept in memory may come compressed: its length says nothing
        // of what the decoded data holds.
        // An FTP server's size is only what it announces: the last part
        // reads on until the server closes the data, however long it is.
        const qint64 lastEnd = ftp ? -1 : size;
        if (segment->pos == 0 && segment->end < 0 && size > 0 && !request.keepInMemory) {
            QMutexLocker lock(&state->mutex);
            segment->end = lastEnd;
            if (parts > 1 && state->resumable && size >= request.minSplitSize
                && size >= parts) {
                const qint64 chunk = size / parts;
                segment->end = chunk;
                for (int i = 1; i < parts; ++i) {
                    auto extra = std::make_unique<CurlSegment>();
                    extra->owner = state;
                    extra->pos = chunk * i;
                    extra->end = i == parts - 1 ? lastEnd : chunk * (i + 1);
                    state->segments.push_back(std::move(extra));
                }
            }
        }
    }
    if (!request.keepInMemory && state->fd < 0 && !CurlSegmentWriter::openFile(state)) {
        segment->own = CurlProblem{CurlFailure::File, CurlWhy::CannotWrite, {request.filePath}};
        return false;
    }
    // A file that can be resumed has its whole length from the start: what
    // has not come yet reads as zeros where it belongs, so the file of a
    // download stopped halfway shows how long it is and where it has holes.
    if (!request.keepInMemory && state->resumable && state->size > 0 && state->fd >= 0) {
        struct stat opened {};
        if (::fstat(state->fd, &opened) == 0 && opened.st_size < state->size)
            ::ftruncate(state->fd, off_t(state->size));
    }
    return true;
}

size_t CurlWorker::write(CurlSegment *segment, const char *data, size_t length)
{
    CurlTransferState *state = segment->owner;
    segment->answered = true;
    if (!segment->headersChecked && !checkAnswer(segment))
        return CURL_WRITEFUNC_ERROR;
    if (segment->discard)
        return length;
    qint64 take = qint64(length);
    if (segment->end >= 0)
        take = std::clamp<qint64>(segment->end - segment->pos - segment->buffer.size(), 0, take);
    if (take == 0 && length > 0) {
        // Past the end of this connection's part: the rest belongs to another.
        segment->reachedEnd = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (m_speed->limit.load() > 0 && !m_speed->take(take)) {
        segment->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (!CurlSegmentWriter::store(segment, data, take))
        return CURL_WRITEFUNC_ERROR;
    {
        QMutexLocker lock(&state->mutex);
        state->done += take;
        // A file that grows past its announced size: the size follows, so
        // that the parts still missing never run backwards.
        const qint64 reached = segment->pos + segment->buffer.size();
        if (segment->end < 0 && state->size >= 0 && reached > state->size && !state->request.keepInMemory)
            state->size = reached;
    }
    state->pendingData += take;
    state->speedBytes += take;
    if (segment->end >= 0 && segment->pos + segment->buffer.size() >= segment->end) {
        segment->reachedEnd = true;
        if (take < qint64(length))
            return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

void CurlWorker::finished(CurlSegment *segment, CURLcode code)
{
    CurlTransferState *state = segment->owner;
    const bool ftp = CurlAddress::scheme(state->url) == QLatin1String("ftp");
    long httpCode = 0;
    curl_easy_getinfo(segment->easy, CURLINFO_RESPONSE_CODE, &httpCode);
    long unmet = 0;
    curl_easy_getinfo(segment->easy, CURLINFO_CONDITION_UNMET, &unmet);
    char *location = nullptr;
    curl_easy_getinfo(segment->easy, CURLINFO_REDIRECT_URL, &location);
    const QString target = location ? QString::fromUtf8(location) : QString();
    const QString curlError = segment->errorBuffer[0] ? QString::fromUtf8(segment->errorBuffer)
                                                      : QString::fromUtf8(curl_easy_strerror(code));
    const bool flushed = CurlSegmentWriter::flush(segment);
    CurlProblem fromCode;
    if (code != CURLE_OK)
        fromCode = CurlProblem::fromCode(code, segment->easy, state->request, state->url, segment->pos);
    fromCode.note = curlError;
    detach(segment);
    if (segment->answered || httpCode > 0)
        m_hosts->markAnswered(CurlAddress::origin(state->url));

    if (segment->own || !flushed) {
        retryOrFail(segment, segment->own ? *segment->own
                                          : CurlProblem{CurlFailure::File, CurlWhy::CannotWrite, {state->request.filePath}});
        return;
    }
    // An FTP server's announced size is a guess: where it said the file was
    // whole, the file is whole, though libcurl counted on another size.
    const bool ftpWhole = ftp && segment->end < 0 && segment->ftp.whole && code == CURLE_PARTIAL_FILE;
    const bool ended = code == CURLE_OK || (code == CURLE_WRITE_ERROR && segment->reachedEnd) || ftpWhole;
    if (ended && (unmet || (!ftp && httpCode == 304))) {
        complete(state, CurlOutcome::NotModified);
        return;
    }
    if (ended && !ftp && httpCode >= 300 && httpCode < 400 && !target.isEmpty()) {
        redirect(segment, target);
        return;
    }
    if (ended && !ftp && httpCode >= 400) {
        retryOrFail(segment, CurlProblem::fromAnswer(httpCode));
        return;
    }
    if (ended && !ftp && httpCode != 200 && httpCode != 206) {
        retryOrFail(segment, {CurlFailure::Server, CurlWhy::Unexpected, {QString::number(httpCode)}});
        return;
    }
    if (ftp && state->request.ftpListing && code == CURLE_REMOTE_ACCESS_DENIED && state->url.endsWith(QLatin1Char('/'))) {
        // The server would not enter the folder: what was listed as a link
        // (or typed with a final "/") may be a file. Whoever asked for the
        // listing decides whether to fetch that file instead.
        const QString file = state->url.chopped(1);
        log(state, QStringLiteral("Not a folder: ") + curlError);
        send(state, [file](CurlTransfer *t) { emit t->valueReported(QStringLiteral("redirect"), file); });
        complete(state, CurlOutcome::HandedOver);
        return;
    }
    if (!ended) {
        retryOrFail(segment, fromCode);
        return;
    }
    if (segment->end >= 0 && segment->pos < segment->end) {
        retryOrFail(segment, {CurlFailure::Broken, CurlWhy::Cut, {QString::number(segment->pos)}, true});
        return;
    }
    // This part is complete.
    {
        QMutexLocker lock(&state->mutex);
        if (segment->end < 0 && !state->request.keepInMemory && (ftp || state->size < 0)) {
            // It went on to the file's end: the file is as long as it showed.
            state->size = segment->pos;
            state->sizeFromEnd = true;
        } else if (state->size < 0) {
            state->size = segment->pos;
        }
        std::erase_if(state->segments, [segment](const auto &s) { return s.get() == segment; });
    }
    if (state->sizeFromEnd && state->size != state->announcedSize) {
        const qint64 size = state->size;
        state->announcedSize = size;
        send(state, [size](CurlTransfer *t) { emit t->sizeKnown(size); });
    }
    if (state->segments.empty())
        complete(state, CurlOutcome::Done);
}

void CurlWorker::redirect(CurlSegment *segment, const QString &target)
{
    CurlTransferState *state = segment->owner;
    const QString absolute = QUrl(state->url).resolved(QUrl(target)).toString();
    send(state, [absolute](CurlTransfer *t) { emit t->valueReported(QStringLiteral("redirect"), absolute); });
    if (++state->hops > state->request.maxRedirects) {
        fail(state, {CurlFailure::Other, CurlWhy::Redirects});
        return;
    }
    const QString scheme = CurlAddress::scheme(absolute);
    if (scheme == QLatin1String("ftp")) {
        complete(state, CurlOutcome::HandedOver);
        return;
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        fail(state, {CurlFailure::Other, CurlWhy::RedirectScheme, {scheme}});
        return;
    }
    log(state, QStringLiteral("Redirected to ") + absolute);
    state->url = absolute;
    state->firstAnswerSeen = false;
    segment->startAt = 0;
    launch(state, segment);
}

void CurlWorker::retryOrFail(CurlSegment *segment, const CurlProblem &problem)
{
    CurlTransferState *state = segment->owner;
    const CurlRequest &request = state->request;
    qint64 done = 0;
    bool resumable = false;
    {
        QMutexLocker lock(&state->mutex);
        done = state->done;
        resumable = state->resumable;
    }
    ++state->retries;
    // A host that has not answered once in this run gets a few quick tries
    // in all, whatever the cause: a name that does not resolve or a port
    // that refuses seldom mends within a download's life. Only a host that
    // answered before gets the user's count and pause.
    const int unansweredTries = m_hosts->failedTry(CurlAddress::origin(state->url));
    const bool answered = unansweredTries == 0;
    const bool unlimited = answered && request.unlimitedRetry && resumable && done > 0;
    bool again = problem.retryable && (unlimited || state->retries <= request.maxRetry);
    if (!answered && unansweredTries >= kCurlUnansweredTries)
        again = false;
    if (!again) {
        fail(state, problem);
        return;
    }
    const QString text = QStringLiteral("%1, trying again (%2)").arg(problem.english()).arg(state->retries);
    send(state, [text, problem, attempt = state->retries](CurlTransfer *t) {
        emit t->retrying(text, problem.why, problem.figures, attempt);
    });
    if (!resumable || request.keepInMemory) {
        // Nothing can be kept: the next try starts from the first byte.
        QMutexLocker lock(&state->mutex);
        std::erase_if(state->segments, [segment](const auto &s) { return s.get() != segment; });
        segment->pos = 0;
        segment->end = -1;
        segment->buffer.clear();
        state->done = 0;
        state->memory.clear();
        state->firstAnswerSeen = false;
        state->truncateOnOpen = true;
        CurlSegmentWriter::closeFile(state);
    }
    const int wait = answered ? request.retryWaitMs : std::min(request.retryWaitMs, kCurlUnansweredRetryDelayMs);
    segment->startAt = m_clock.elapsed() + std::max(0, wait);
}

void CurlWorker::fail(CurlTransferState *state, const CurlProblem &problem)
{
    complete(state, CurlOutcome::Failed, problem);
}

void CurlWorker::complete(CurlTransferState *state, CurlOutcome outcome, const CurlProblem &reason)
{
    for (auto &segment : state->segments) {
        detach(segment.get());
        CurlSegmentWriter::flush(segment.get());
    }
    CurlProblem problem = reason;
    qint64 onDisk = -1;
    if (const std::optional<CurlProblem> refused = CurlSegmentWriter::finish(state, outcome == CurlOutcome::Done, &onDisk)) {
        outcome = CurlOutcome::Failed;
        problem = *refused;
    }
    if (outcome == CurlOutcome::Done) {
        QMutexLocker lock(&state->mutex);
        state->segments.clear();
    }
    publish(true);
    QByteArray content;
    if (outcome == CurlOutcome::Done && state->request.keepInMemory)
        content = state->memory;
    else if (outcome == CurlOutcome::Done && state->request.copyCap > 0 && state->copyWhole
             && state->memory.size() == onDisk)
        content = state->memory;
    state->memory.clear();
    const QString error = outcome == CurlOutcome::Failed ? problem.english() : QString();
    send(state, [outcome, error, content, problem](CurlTransfer *t) {
        t->m_lastSize = t->size();
        t->m_lastReceived = t->received();
        t->m_lastResumable = t->resumable();
        t->m_lastMissing = t->missing();
        {
            // Nothing is delivered to it for this run any more.
            QMutexLocker lock(&t->m_state->mutex);
            t->m_state->receiver = nullptr;
        }
        t->m_state.reset();
        emit t->finished(outcome, error, content, problem.failure, problem.why, problem.figures);
    });
    {
        QMutexLocker lock(&state->mutex);
        state->running = false;
        state->stopped.wakeAll();
    }
    for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
        if (it->get() == state) {
            m_transfers.erase(it);
            m_load.fetch_sub(1);
            break;
        }
    }
}

void CurlWorker::refill()
{
    if (!m_speed->refill())
        return;
    for (const auto &state : m_transfers) {
        for (const auto &segment : state->segments) {
            if (segment->paused && segment->easy) {
                segment->paused = false;
                curl_easy_pause(segment->easy, CURLPAUSE_CONT);
            }
        }
    }
}

void CurlWorker::publish(bool force)
{
    const qint64 now = m_clock.elapsed();
    qint64 total = 0;
    for (const auto &shared : m_transfers) {
        CurlTransferState *state = shared.get();
        if (now - state->speedSince >= 1000) {
            state->speed.store(state->speedBytes * 1000 / (now - state->speedSince));
            state->speedBytes = 0;
            state->speedSince = now;
        }
        total += state->speed.load();
        if (state->pendingData > 0 && (force || now - state->lastProgressAt >= kProgressIntervalMs)) {
            const qint64 count = state->pendingData;
            state->pendingData = 0;
            state->lastProgressAt = now;
            send(state, [count](CurlTransfer *t) { emit t->dataReceived(count); });
        }
    }
    m_totalSpeed.store(total);
}

