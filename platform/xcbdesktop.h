#pragma once

#include "platform/desktopwindows.h"

#include <QByteArray>

#include <xcb/xcb.h>

// The X11 desktop through a connection of its own, so that it works from
// any thread and whatever Qt's platform plug-in is. Without a display every
// query answers empty.
class XcbDesktop : public DesktopWindows, public KeyboardState
{
public:
    // displayName empty: the DISPLAY of the environment.
    explicit XcbDesktop(const QByteArray &displayName = QByteArray());
    ~XcbDesktop() override;

    XcbDesktop(const XcbDesktop &) = delete;
    XcbDesktop &operator=(const XcbDesktop &) = delete;

    bool isConnected() const { return m_connection != nullptr; }

    QList<WindowId> topLevelWindows() override;
    QList<WindowId> childWindows(WindowId window) override;
    std::optional<WindowInfo> windowInfo(WindowId window) override;
    bool closeWindow(WindowId window) override;
    WindowId foregroundWindow() override;
    QRect virtualDesktop() override;

    bool isKeyDown(int virtualKey) override;
    bool scrollLockOn() override;

private:
    QList<quint32> windowList(WindowId window, xcb_atom_t property);
    void dropEvents();

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    struct Atoms
    {
        xcb_atom_t clientList, netWmName, utf8String, wmProtocols, wmDeleteWindow, activeWindow,
            netWmState, netWmStateHidden, wmState, frameExtents, closeWindow, supported;
    } m_atoms{};
};
