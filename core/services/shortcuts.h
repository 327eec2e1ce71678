#pragma once

class TShortCuts
{
public:
    TShortCuts();
    ~TShortCuts();
};
