#pragma once

#include <QThread>

// Stand-in until the speed meter lands: a thread that only waits to be
// stopped, so the controller's start and stop of it are already real.
class TSThreadMeter : public QThread
{
    Q_OBJECT

public:
    TSThreadMeter() = default;
    ~TSThreadMeter() override;

    // Asks the thread to end and waits until it has.
    void Stop();

protected:
    void run() override;
};
