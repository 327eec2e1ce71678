#pragma once

// Stand-in until the scheduler lands.
class TScheduler
{
public:
    TScheduler() = default;
    ~TScheduler() = default;

    void Tick() {}
};
