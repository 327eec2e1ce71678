#include "core/services/threadmeter.h"

TSThreadMeter::~TSThreadMeter()
{
    Stop();
}

void TSThreadMeter::Stop()
{
    requestInterruption();
    wait();
}

void TSThreadMeter::run()
{
    while (!isInterruptionRequested())
        msleep(20);
}
