#pragma once

#include <QIcon>

// Stand-in until skins land: the tray icons and the tray state the
// controller's tray update reads and writes.
class TSkins
{
public:
    TSkins() = default;
    ~TSkins() = default;

    int TrayState = 0;
    QIcon TrayOn;
    QIcon TrayPopup;
    QIcon TrayOff;
    // Per-download tray icon skin: a folder under "Skins/Downloads/"; empty
    // means the built-in images.
    QString Down;
};
