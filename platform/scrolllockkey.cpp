#include "platform/scrolllockkey.h"

#include <QByteArray>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace {

constexpr xcb_keysym_t ScrollLockKeysym = 0xff14;

// Presses the key through the XTEST extension on a connection of its own,
// so it works whatever platform the windows use.
class XcbScrollLockKey : public ScrollLockKey
{
public:
    XcbScrollLockKey(xcb_connection_t *connection, xcb_keycode_t keycode, xcb_window_t root)
        : m_connection(connection), m_keycode(keycode), m_root(root)
    {
    }
    ~XcbScrollLockKey() override { xcb_disconnect(m_connection); }

    void pressAndRelease() override
    {
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, m_keycode, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, m_keycode, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t *m_connection;
    xcb_keycode_t m_keycode;
    xcb_window_t m_root;
};

// The first key code that carries the keysym; 0 when none does.
xcb_keycode_t keycodeOf(xcb_connection_t *connection, xcb_keysym_t keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, xcb_keycode_t(first), quint8(count)), nullptr);
    if (!reply)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    const int total = xcb_get_keyboard_mapping_keysyms_length(reply);
    xcb_keycode_t found = 0;
    for (int i = 0; i < total && perCode > 0; ++i) {
        if (syms[i] == keysym) {
            found = xcb_keycode_t(first + i / perCode);
            break;
        }
    }
    std::free(reply);
    return found;
}

} // namespace

ScrollLockKey::~ScrollLockKey() = default;

std::unique_ptr<ScrollLockKey> ScrollLockKey::createDefault()
{
    if (qgetenv("DISPLAY").isEmpty())
        return std::make_unique<NullScrollLockKey>();
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return std::make_unique<NullScrollLockKey>();
    }
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(connection, &xcb_test_id);
    const xcb_keycode_t keycode = xtest && xtest->present ? keycodeOf(connection, ScrollLockKeysym) : 0;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!keycode || !screen) {
        xcb_disconnect(connection);
        return std::make_unique<NullScrollLockKey>();
    }
    return std::make_unique<XcbScrollLockKey>(connection, keycode, screen->root);
}
