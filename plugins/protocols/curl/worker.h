#pragma once

#include "engine.h"
#include "problem.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

#include <curl/curl.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

struct CurlHostBook;
struct CurlSegment;
struct CurlSpeedBudget;
struct CurlTransferState;

// One worker thread of an engine: a loop over a multi handle of its own
// that starts the parts of its transfers when they are due, reads their
// answers, tries again or gives up, and hands what happened to each
// transfer's owner in the owner's thread.
class CurlWorker : public QThread
{
public:
    CurlWorker(CurlSpeedBudget *budget, CurlHostBook *hosts, int connectionShare);
    ~CurlWorker() override;

    void post(const std::shared_ptr<CurlTransferState> &state, bool start);
    // Wakes the loop so that a changed speed limit counts at once.
    void limitChanged() { wake(); }
    qint64 totalSpeed() const { return m_totalSpeed.load(); }
    int budget() const { return m_budget; }
    // Transfers started here and not yet ended.
    int load() const { return m_load.load(); }

protected:
    void run() override;

private:
    struct Command {
        std::shared_ptr<CurlTransferState> state;
        bool start;
    };
    // One call for the owner of a transfer, delivered in the owner's thread.
    struct Delivery {
        std::shared_ptr<CurlTransferState> state;
        std::function<void(CurlTransfer *)> call;
    };

    void wake();
    void takeCommands();
    void begin(const std::shared_ptr<CurlTransferState> &state);
    void end(CurlTransferState *state);
    void launch(CurlTransferState *state, CurlSegment *segment);
    void detach(CurlSegment *segment);
    void finished(CurlSegment *segment, CURLcode code);
    void fail(CurlTransferState *state, const CurlProblem &problem);
    void complete(CurlTransferState *state, CurlOutcome outcome, const CurlProblem &problem = {});
    void retryOrFail(CurlSegment *segment, const CurlProblem &problem);
    void redirect(CurlSegment *segment, const QString &target);
    void startDueSegments();
    void refill();
    void publish(bool force);
    // Hands everything sent during one turn of the loop to the owner's
    // thread at once: a finished small file is one wake-up of that thread,
    // not one per figure.
    void deliver();
    static void handOver(const std::vector<Delivery> &batch);
    int activeSegments() const;
    // Milliseconds until a waiting part of a running transfer may start; 0
    // when one may start now, the largest number when none waits.
    qint64 msUntilDueSegment() const;
    // How many more of its parts a transfer may run at once now.
    static int freeConnections(const CurlTransferState *state);

    template <typename F> void send(CurlTransferState *state, F &&call);
    void log(CurlTransferState *state, const QString &text);

    static size_t onWrite(char *data, size_t size, size_t count, void *user);
    static size_t onHeader(char *data, size_t size, size_t count, void *user);
    size_t write(CurlSegment *segment, const char *data, size_t length);
    bool checkAnswer(CurlSegment *segment);

    CURLM *m_multi = nullptr;
    std::vector<CURL *> m_idle;
    QMutex m_commandMutex;
    std::deque<Command> m_commands;
    std::atomic<bool> m_quit{false};
    // The loop is in (or about to enter) its wait for sockets and wake-ups.
    std::atomic<bool> m_waiting{false};
    // A wake-up was sent during the current wait: the commands that follow
    // it are taken with it. A crawl starts several files at once.
    std::atomic<bool> m_woken{false};
    std::vector<std::shared_ptr<CurlTransferState>> m_transfers;
    std::vector<Delivery> m_outbox;
    QElapsedTimer m_clock;
    CurlSpeedBudget *m_speed;
    CurlHostBook *m_hosts;
    std::atomic<qint64> m_totalSpeed{0};
    std::atomic<int> m_load{0};
    int m_budget = 64;
};
