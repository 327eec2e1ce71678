#pragma once

// Stand-in until the statistics land.
class TStatistics
{
public:
    TStatistics() = default;
    ~TStatistics() = default;

    void AddPopup() {}
};
