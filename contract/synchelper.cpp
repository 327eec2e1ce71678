/*
 * Runs functions on the thread of one per-library TSyncHelper, which ensure() creates once and
 * moves to the application's thread. A call from another thread is wrapped in a shared Call record
 * and queued under m_lock, and a wake event is posted. event() then drains the queue, running each
 * call and signalling its condition variable so a waiting caller gets the outcome. m_wakePending
 * keeps at most one wake event in flight: it is set when posting and cleared only when runQueue
 * finds the queue empty, so a call queued during a drain is still run.
 */
#include "contract/synchelper.h"

#include <QCoreApplication>
#include <QThread>
#include <QtDebug>

#include <condition_variable>
#include <exception>
#include <mutex>

namespace {
// A registered type of its own lets event() tell wake events from all others.
const QEvent::Type WakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// One synchroniser per library; the holder frees it when the library is
// unloaded.
struct Holder
{
    TSyncHelper *helper = nullptr;
    // Stays true after destruction, so ensure() never builds a second helper and returns null
    // instead.
    bool created = false;
    ~Holder() { delete helper; }
};
Holder holder;
std::mutex holderLock;
} // namespace

struct TSyncHelper::Call
{
    // Shared by the queue and the waiting worker, so it outlives whichever side finishes first; ok
    // stays false unless the function returned normally.
    std::function<void()> function;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool ok = false;
};

TSyncHelper::TSyncHelper() = default;

TSyncHelper::~TSyncHelper()
{
    {
        std::lock_guard<std::mutex> guard(holderLock);
        // Only the held helper clears the holder; a helper made directly leaves it alone.
        if (holder.helper == this)
            holder.helper = nullptr;
    }
    // Release every waiting worker; their calls will not run.
    QMutexLocker locker(&m_lock);
    // These waiters see done with ok still false, so their Synchronize returns false.
    for (const std::shared_ptr<Call> &call : m_queue) {
        std::lock_guard<std::mutex> guard(call->lock);
        call->done = true;
        call->finished.notify_all();
    }
    m_queue.clear();
}

TSyncHelper *TSyncHelper::ensure()
{
    std::lock_guard<std::mutex> guard(holderLock);
    if (!holder.created) {
        holder.created = true;
        holder.helper = new TSyncHelper;
        QCoreApplication *app = QCoreApplication::instance();
        // Posted events are delivered on the object's thread, so the helper must live on the
        // application thread; without an application it stays where it was created.
        if (app && holder.helper->thread() != app->thread())
            holder.helper->moveToThread(app->thread());
    }
    return holder.helper;
}

TSyncHelper *TSyncHelper::instance()
{
    std::lock_guard<std::mutex> guard(holderLock);
    return holder.helper;
}

bool TSyncHelper::Synchronize(std::function<void()> function, bool wait)
{
    TSyncHelper *helper = ensure();
    if (!helper || !function)
        return false;

    std::shared_ptr<Call> call(new Call);
    call->function = std::move(function);

    // On the helper's own thread, queueing and waiting would block the very thread that drains the
    // queue.
    if (QThread::currentThread() == helper->thread()) {
        try {
            call->function();
            return true;
        } catch (const std::exception &e) {
            qWarning().noquote() << "Synchronised call failed:" << e.what();
        } catch (...) {
            qWarning().noquote() << "Synchronised call failed";
        }
        return false;
    }

    {
        QMutexLocker locker(&helper->m_lock);
        helper->m_queue.push_back(call);
    }
    helper->WakeMainThread();
    if (!wait)
        return true;

    std::unique_lock<std::mutex> guard(call->lock);
    // The predicate covers spurious wakes and a call that finished before the wait began.
    call->finished.wait(guard, [&] { return call->done; });
    return call->ok;
}

void TSyncHelper::WakeMainThread()
{
    {
        QMutexLocker locker(&m_lock);
        // A drain in progress rechecks the queue under this lock before clearing the flag, so the
        // new entry is not missed.
        if (m_wakePending)
            return;
        m_wakePending = true;
    }
    QCoreApplication::postEvent(this, new QEvent(WakeEvent));
}

bool TSyncHelper::event(QEvent *event)
{
    if (event->type() != WakeEvent)
        return QObject::event(event);
    runQueue();
    return true;
}

void TSyncHelper::runQueue()
{
    for (;;) {
        std::shared_ptr<Call> call;
        {
            // Popped under the lock but run outside it, so a function may queue further calls
            // without blocking on m_lock.
            QMutexLocker locker(&m_lock);
            if (m_queue.empty()) {
                m_wakePending = false;
                return;
            }
            call = m_queue.front();
            m_queue.pop_front();
        }
        bool ok = false;
        try {
            call->function();
            ok = true;
        } catch (const std::exception &e) {
            qWarning().noquote() << "Synchronised call failed:" << e.what();
        } catch (...) {
            qWarning().noquote() << "Synchronised call failed";
        }
        // Written under the call's lock, which the waiter holds while reading done, so it also
        // sees ok.
        std::lock_guard<std::mutex> guard(call->lock);
        call->ok = ok;
        call->done = true;
        call->finished.notify_all();
    }
}
