#pragma once

#include "platform/globalhotkeys.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QObject>

#include <xcb/xcb.h>

// Hot keys as passive key grabs on the root window of Qt's own X connection;
// the key presses come back through a native event filter. Registrations
// fail when the program does not run on X11, and when the combination is
// held by another program or by another id of this one.
class XcbHotKeys : public QObject, public GlobalHotKeys, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit XcbHotKeys(QObject *parent = nullptr);
    ~XcbHotKeys() override;

    bool isAvailable() const { return m_connection != nullptr; }
    bool available() const override { return isAvailable(); }

    bool registerHotKey(int id, int virtualKey, int modifiers) override;
    void unregisterHotKey(int id) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab
    {
        QList<xcb_keycode_t> keycodes;
        uint16_t modifiers = 0;
    };
    void ungrab(const Grab &grab);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    QHash<int, Grab> m_grabs;
};
