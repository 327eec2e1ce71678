#pragma once

// For targets whose readers live with their windows: the one application
// object of the run, made on the first call, drawing offscreen.
#include <QApplication>

inline void offscreenApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static const bool offscreen = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }();
    (void)offscreen;
    // Never destroyed: torn down at exit, it would leave Qt's font caches
    // unreachable and the leak check would count them against the target.
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}
