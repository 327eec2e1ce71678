#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

// An X window id on Linux; 0 is "no window".
using WindowId = quint32;

// What the program needs to know about one window of another program.
struct WindowInfo
{
    QString className;     // the class part of WM_CLASS
    QString title;
    QRect frame;           // outer rectangle in desktop coordinates, decorations included
    bool visible = false;  // mapped and viewable
    bool minimised = false;
    bool hasParent = false; // transient for another window
};

// The top-level windows of the desktop, as the pop-up killer sees them.
// Implementations are called from the pop-up watcher thread and from the
// user-interface thread.
class DesktopWindows
{
public:
    virtual ~DesktopWindows() = default;

    virtual QList<WindowId> topLevelWindows() = 0;
    virtual QList<WindowId> childWindows(WindowId window) = 0;
    // Empty when the window is gone.
    virtual std::optional<WindowInfo> windowInfo(WindowId window) = 0;
    // Asks the window politely to close, as its own close button would;
    // false when the request could not be made.
    virtual bool closeWindow(WindowId window) = 0;
    virtual WindowId foregroundWindow() = 0;
    // The whole virtual desktop, every monitor included.
    virtual QRect virtualDesktop() = 0;
};

// The keyboard as it is at this moment, read from any thread.
class KeyboardState
{
public:
    virtual ~KeyboardState() = default;

    // virtualKey is a key code of the shortcut encoding (see virtualkeys.h).
    virtual bool isKeyDown(int virtualKey) = 0;
    virtual bool scrollLockOn() = 0;
};
