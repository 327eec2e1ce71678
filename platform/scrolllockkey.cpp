/*
 * Builds the Scroll Lock presser. Without DISPLAY, or when the X connection, the XTEST extension,
 * a keycode for the keysym or a screen is missing, a do-nothing key is returned. Otherwise an XCB
 * key owns its connection and sends a fake press and release to the root window.
 */
#include "platform/scrolllockkey.h"

#include "platform/xcbsupport.h"

#include <QByteArray>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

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
    // The key owns the connection opened in createDefault and closes it here.
    ~XcbScrollLockKey() override { xcb_disconnect(m_connection); }

    void pressAndRelease() override
    {
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, m_keycode, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, m_keycode, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        // Flushed at once so both events reach the server without waiting for other requests.
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t *m_connection;
    xcb_keycode_t m_keycode;
    xcb_window_t m_root;
};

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
    // Without XTEST the keycode stays 0, which the check below treats like a keysym with no
    // keycode; value(0, 0) gives 0 when the lookup returns nothing.
    const xcb_keycode_t keycode = xtest && xtest->present ? Xcb::keycodes(connection, {ScrollLockKeysym}).value(0, 0) : 0;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!keycode || !screen) {
        xcb_disconnect(connection);
        return std::make_unique<NullScrollLockKey>();
    }
    return std::make_unique<XcbScrollLockKey>(connection, keycode, screen->root);
}
