#pragma once

#include <QString>

#include <atomic>
#include <thread>
#include <vector>

// A fixed load on the machine while it lives: a busy loop on every
// processor this process may use but one, at normal priority, the same for
// every program that runs meanwhile.
class BackgroundLoad
{
public:
    BackgroundLoad();
    ~BackgroundLoad();
    BackgroundLoad(const BackgroundLoad &) = delete;
    BackgroundLoad &operator=(const BackgroundLoad &) = delete;

    int loops() const { return int(m_threads.size()); }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The machine's load averages over 1, 5 and 15 minutes, as the kernel says.
QString loadAverage();
