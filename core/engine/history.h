#pragma once

// Stand-in until the download history lands.
class TSHistory
{
public:
    TSHistory() = default;
    ~TSHistory() = default;
};
