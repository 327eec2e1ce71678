#include "core/services/threadmeter.h"

TSThreadMeter::~TSThreadMeter()
{
    Stop();
}

void TSThreadMeter::Stop()
{
    quit();
    wait();
}

void TSThreadMeter::run()
{
    exec();
}
