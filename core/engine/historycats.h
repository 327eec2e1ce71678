#pragma once

// Stand-in until the history categories land.
class TSHistoryCats
{
public:
    TSHistoryCats() = default;
    ~TSHistoryCats() = default;
};
