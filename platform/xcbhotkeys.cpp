/*
 * Passive key grabs on the root window of Qt's X connection serve as global hot keys.
 * registerHotKey turns a virtual key into keycodes, grabs each one under every lock state and
 * records the grab in m_grabs by id. nativeEventFilter matches key presses against m_grabs and
 * queues activated(id). ungrab undoes one record for unregisterHotKey and the destructor. Without
 * a connection every registration fails.
 */
#include "platform/xcbhotkeys.h"

#include "platform/virtualkeys.h"
#include "platform/xcbsupport.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

// Only these bits of a press's state are compared, so a state of Control, Lock and Mod2 reduces to
// Control and matches a Control grab.
constexpr uint16_t RelevantModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

// Caps Lock and Num Lock must not disable a hot key: each combination is
// grabbed once with every state of the two locks.
constexpr uint16_t LockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// Flags other than Shift, Control and Alt are dropped.
uint16_t xModifiers(int modifiers)
{
    uint16_t result = 0;
    if (modifiers & GlobalHotKeys::ModShift)
        result |= XCB_MOD_MASK_SHIFT;
    if (modifiers & GlobalHotKeys::ModControl)
        result |= XCB_MOD_MASK_CONTROL;
    if (modifiers & GlobalHotKeys::ModAlt)
        result |= XCB_MOD_MASK_1;
    return result;
}

} // namespace

XcbHotKeys::XcbHotKeys(QObject *parent)
    : QObject(parent)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Without a QGuiApplication or off X11, m_connection stays null and no filter is installed.
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    if (!it.rem) {
        m_connection = nullptr;
        return;
    }
    m_root = it.data->root;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XcbHotKeys::~XcbHotKeys()
{
    if (!m_connection)
        return;
    for (const Grab &grab : std::as_const(m_grabs))
        ungrab(grab);
    // The flush sends the buffered releases to the server now.
    xcb_flush(m_connection);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void XcbHotKeys::ungrab(const Grab &grab)
{
    for (xcb_keycode_t code : grab.keycodes) {
        for (uint16_t lock : LockVariants)
            xcb_ungrab_key(m_connection, code, m_root, uint16_t(grab.modifiers | lock));
    }
}

bool XcbHotKeys::registerHotKey(int id, int virtualKey, int modifiers)
{
    // The id's old grab is released first, so a failed call leaves the id with none.
    unregisterHotKey(id);
    if (!m_connection)
        return false;
    Grab grab;
    // A virtual key may yield several keycodes and each one is grabbed, so Control on a key with
    // two keycodes takes 2 × 4 = 8 grabs.
    grab.keycodes = Xcb::keycodes(m_connection, VirtualKeys::keysyms(virtualKey));
    grab.modifiers = xModifiers(modifiers);
    if (grab.keycodes.isEmpty())
        return false;
    // X lets a client grab its own combination again; the first id to let
    // go would then free the key of the other one as well.
    for (const Grab &held : std::as_const(m_grabs)) {
        if (held.modifiers != grab.modifiers)
            continue;
        for (xcb_keycode_t code : grab.keycodes)
            if (held.keycodes.contains(code))
                return false;
    }
    // All grabs are sent before any is checked, so the checks wait on the server together rather
    // than once per request.
    QList<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t code : grab.keycodes) {
        for (uint16_t lock : LockVariants)
            cookies.append(xcb_grab_key_checked(m_connection, 0, m_root, uint16_t(grab.modifiers | lock), code,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    for (const xcb_void_cookie_t &cookie : cookies) {
        // Every cookie is checked even after a refusal, so each error reply is collected and
        // freed.
        Xcb::Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
        refused = refused || error;
    }
    if (refused) {
        // Another program holds the combination: release our part of it.
        ungrab(grab);
        xcb_flush(m_connection);
        return false;
    }
    m_grabs.insert(id, grab);
    return true;
}

void XcbHotKeys::unregisterHotKey(int id)
{
    const auto it = m_grabs.constFind(id);
    if (it == m_grabs.constEnd())
        return;
    ungrab(*it);
    xcb_flush(m_connection);
    m_grabs.erase(it);
}

bool XcbHotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || m_grabs.isEmpty())
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // Masking off the high bit, which marks events sent by another client, lets those events count
    // as presses too.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto *press = static_cast<const xcb_key_press_event_t *>(message);
    if (press->root != m_root || press->event != m_root)
        return false;
    const uint16_t state = press->state & RelevantModifiers;
    for (auto it = m_grabs.constBegin(); it != m_grabs.constEnd(); ++it) {
        // The first matching grab wins, and returning true keeps the press from Qt.
        if (it->modifiers == state && it->keycodes.contains(press->detail)) {
            // The action may open a dialog: run it after this event, not inside
            // the filter.
            const int id = it.key();
            QMetaObject::invokeMethod(this, [this, id] { activated(id); }, Qt::QueuedConnection);
            return true;
        }
    }
    return false;
}
