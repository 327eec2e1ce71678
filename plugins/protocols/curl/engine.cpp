/*
 * Spreads libcurl transfers over one or two worker threads and keeps their figures readable from
 * the owner's thread. The engine sizes a connection budget from the process's descriptor limit and
 * splits it among its workers. start hands a transfer's shared state to the least loaded worker;
 * stop posts a stop and waits until the state's running flag clears. CurlTransfer holds that state
 * only while running: stop copies its last figures into the transfer's own fields, so later
 * queries answer from those.
 */
#include "engine.h"

#include "hostbook.h"
#include "speedbudget.h"
#include "transferstate.h"
#include "worker.h"

#include <QMutexLocker>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>

namespace {

// Descriptors kept back for everything else the program opens.
constexpr int kReservedDescriptors = 128;
// Worker threads of one engine at most.
constexpr int kWorkerThreads = 2;

} // namespace

CurlEngine::CurlEngine()
    : m_speed(std::make_unique<CurlSpeedBudget>())
    , m_hosts(std::make_unique<CurlHostBook>())
{
    // Example: a soft limit of 1024 gives (1024 - 128) / 2 = 448 connections. The limit is capped
    // at 1 << 20 before the int cast, and the budget never drops below 8.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        // Two descriptors per connection at most (FTP data and control).
        m_budget = std::max<int>(8, (int(std::min<rlim_t>(limit.rlim_cur, 1 << 20)) - kReservedDescriptors) / 2);
    } else {
        // An unreadable or unlimited descriptor limit gets this fixed budget.
        m_budget = 4096;
    }
    // Two threads share the work of many short transfers (requests, files
    // made and closed); one more would only add hand-overs.
    const int workers = std::clamp(QThread::idealThreadCount() / 2, 1, kWorkerThreads);
    // Each worker gets an equal share of the budget, at least 4: 448 over two workers gives 224
    // each.
    for (int i = 0; i < workers; ++i)
        m_workers.push_back(std::make_unique<CurlWorker>(m_speed.get(), m_hosts.get(), std::max(4, m_budget / workers)));
}

CurlEngine::~CurlEngine() = default;

void CurlEngine::setSpeedLimit(qint64 bytesPerSecond)
{
    // A negative limit counts as 0, meaning no limit.
    const qint64 limit = std::max<qint64>(0, bytesPerSecond);
    // Set before every transfer: only a change wakes the loops.
    if (m_speed->limit.exchange(limit) == limit)
        return;
    for (const auto &worker : m_workers)
        worker->limitChanged();
}

qint64 CurlEngine::totalSpeed() const
{
    qint64 total = 0;
    for (const auto &worker : m_workers)
        total += worker->totalSpeed();
    return total;
}

int CurlEngine::connectionBudget() const
{
    return m_budget;
}

void CurlEngine::start(const std::shared_ptr<CurlTransferState> &state)
{
    // The least busy worker takes it; the state remembers which.
    CurlWorker *chosen = m_workers.front().get();
    // On equal loads the earlier worker keeps the transfer, so the first worker is the default.
    for (const auto &worker : m_workers)
        if (worker->load() < chosen->load())
            chosen = worker.get();
    state->worker = chosen;
    chosen->post(state, true);
}

void CurlEngine::stop(const std::shared_ptr<CurlTransferState> &state)
{
    // Only start sets worker, so a state that never started gets no stop message.
    if (state->worker)
        state->worker->post(state, false);
    QMutexLocker lock(&state->mutex);
    state->stopRequested = true;
    // The loop re-checks running after every wake-up, but it stops waiting once 10 seconds pass
    // without a signal. stop can therefore return while the flag is still set.
    while (state->running) {
        if (!state->stopped.wait(&state->mutex, 10000))
            break;
    }
}


CurlTransfer::CurlTransfer(CurlEngine *engine, const CurlRequest &request, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_request(request)
{
}

CurlTransfer::~CurlTransfer()
{
    stop();
}

void CurlTransfer::start()
{
    // Starting again first ends the current try, so each transfer has one live state at a time.
    stop();
    m_state = std::make_shared<CurlTransferState>();
    m_state->request = m_request;
    m_state->receiver = this;
    m_state->running = true;
    // A resumed transfer starts from the size already known.
    m_state->size = m_request.knownSize;
    m_engine->start(m_state);
}

void CurlTransfer::stop()
{
    if (!m_state)
        return;
    std::shared_ptr<CurlTransferState> state = m_state;
    m_engine->stop(state);
    // These are read while m_state is still set, so they come from the live state rather than from
    // earlier copies.
    m_lastSize = size();
    m_lastReceived = received();
    m_lastResumable = resumable();
    m_lastMissing = missing();
    {
        // The receiver is cleared under the state's mutex, after the engine's stop, because the
        // state can outlive this object.
        QMutexLocker lock(&state->mutex);
        state->receiver = nullptr;
    }
    m_state.reset();
}

bool CurlTransfer::isRunning() const
{
    return m_state != nullptr;
}

qint64 CurlTransfer::size() const
{
    if (!m_state)
        return m_lastSize;
    QMutexLocker lock(&m_state->mutex);
    return m_state->size;
}

qint64 CurlTransfer::received() const
{
    if (!m_state)
        return m_lastReceived;
    QMutexLocker lock(&m_state->mutex);
    return m_state->done;
}

qint64 CurlTransfer::speed() const
{
    return m_state ? m_state->speed.load() : 0;
}

bool CurlTransfer::resumable() const
{
    if (!m_state)
        return m_lastResumable;
    QMutexLocker lock(&m_state->mutex);
    return m_state->resumable;
}

bool CurlTransfer::staged() const
{
    return m_state && m_state->staged.load();
}

int CurlTransfer::connectionCount() const
{
    if (!m_state)
        return 0;
    QMutexLocker lock(&m_state->mutex);
    return int(m_state->segments.size());
}

QList<CurlRange> CurlTransfer::missing() const
{
    if (!m_state)
        return m_lastMissing;
    QMutexLocker lock(&m_state->mutex);
    QList<CurlRange> parts;
    for (const auto &segment : m_state->segments) {
        // An open-ended segment runs to the file's size. Example: pos 1000 with size 5000 gives
        // {1000, 4000}. With the size unknown, the length is -1.
        const qint64 end = segment->end >= 0 ? segment->end : m_state->size;
        parts.append({segment->pos, end >= 0 ? end - segment->pos : -1});
    }
    // Sorting by start lets callers get the parts in file order.
    std::sort(parts.begin(), parts.end(), [](const CurlRange &a, const CurlRange &b) { return a.start < b.start; });
    return parts;
}
