#pragma once

class TSPopup
{
public:
    TSPopup();
    ~TSPopup();
};
