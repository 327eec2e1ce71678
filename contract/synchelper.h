#pragma once

#include <QEvent>
#include <QMutex>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>

// Hands calls from a library's worker threads to the user-interface thread.
// Each plug-in library has its own synchroniser (the host's event loop does
// not know the library's queue); it lives on the user-interface thread from
// the library's creation until it is unloaded.
class TSyncHelper : public QObject
{
    Q_OBJECT

public:
    TSyncHelper();
    ~TSyncHelper() override;

    // The library's synchroniser, created on first use; null only after it
    // has been destroyed.
    static TSyncHelper *ensure();
    static TSyncHelper *instance();

    // Runs call on the user-interface thread. Called on that thread it runs
    // at once. With wait, returns once the call has run; false when it could
    // not run (no synchroniser, or it went away first) or threw. Without
    // wait, returns true once queued.
    //
    // A worker must not wait while the user-interface thread waits for that
    // worker (for example while stopping it): the two would block each other.
    static bool Synchronize(std::function<void()> call, bool wait = true);

    // Asks the user-interface thread to run the queued calls; any thread.
    void WakeMainThread();

protected:
    bool event(QEvent *event) override;

private:
    struct Call;
    void runQueue();

    QMutex m_lock;
    std::deque<std::shared_ptr<Call>> m_queue;
    bool m_wakePending = false;
};
