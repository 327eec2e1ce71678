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
    static QApplication app(argc, argv);
}
