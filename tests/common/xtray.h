#pragma once

#include "platform/xcbsupport.h"

#include <QByteArray>
#include <QPoint>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

// A system tray on an X server, as a desktop panel holds one: it takes the
// tray selection of the first screen and docks the icons that ask for it in
// a small window of its own in the bottom right corner, where a test clicks
// them as a user would. Requests are answered while the test's event loop
// runs (QTest's waits run it).
class XTray
{
public:
    static constexpr int IconSize = 22;

    explicit XTray(const QByteArray &display)
        : m_c(xcb_connect(display.constData(), nullptr))
    {
        if (xcb_connection_has_error(m_c))
            return;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        m_opcode = Xcb::atom(m_c, "_NET_SYSTEM_TRAY_OPCODE");
        m_xembed = Xcb::atom(m_c, "_XEMBED");
        const xcb_atom_t selection = Xcb::atom(m_c, "_NET_SYSTEM_TRAY_S0");
        const xcb_atom_t manager = Xcb::atom(m_c, "MANAGER");

        // An ordinary window, not one that bypasses the window manager: the
        // tests take those for the program's menus.
        m_window = xcb_generate_id(m_c);
        const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        const int side = IconSize + 2;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_root, int16_t(screen->width_in_pixels - side - 4),
                          int16_t(screen->height_in_pixels - side - 4), uint16_t(side), uint16_t(side), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                          values);
        xcb_map_window(m_c, m_window);
        xcb_set_selection_owner(m_c, m_window, selection, XCB_CURRENT_TIME);
        Xcb::Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, selection), nullptr));
        if (!owner || owner->owner != m_window)
            return;
        // Programs already running hear that a tray is there now.
        xcb_client_message_event_t announce{};
        announce.response_type = XCB_CLIENT_MESSAGE;
        announce.format = 32;
        announce.window = m_root;
        announce.type = manager;
        announce.data.data32[0] = XCB_CURRENT_TIME;
        announce.data.data32[1] = selection;
        announce.data.data32[2] = m_window;
        xcb_send_event(m_c, 0, m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&announce));
        xcb_flush(m_c);
        m_running = true;
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start(50);
    }
    ~XTray() { xcb_disconnect(m_c); }

    XTray(const XTray &) = delete;
    XTray &operator=(const XTray &) = delete;

    // Whether it holds the tray selection.
    bool running() const { return m_running; }

    // The middle of the docked icon on the screen; none while no icon is
    // docked.
    std::optional<QPoint> iconCentre()
    {
        answer();
        if (!m_icon)
            return std::nullopt;
        Xcb::Reply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, m_icon, m_root, 0, 0), nullptr));
        if (!place)
            return std::nullopt;
        return QPoint(place->dst_x + IconSize / 2, place->dst_y + IconSize / 2);
    }

private:
    void answer()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
                // Opcode 0 asks to dock the window it names.
                if (message->type == m_opcode && message->format == 32 && message->data.data32[1] == 0)
                    dock(message->data.data32[2]);
            }
            std::free(event);
        }
    }

    void dock(xcb_window_t icon)
    {
        m_icon = icon;
        xcb_reparent_window(m_c, icon, m_window, 1, 1);
        const uint32_t size[] = {IconSize, IconSize};
        xcb_configure_window(m_c, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_map_window(m_c, icon);
        // The embedding protocol's "you are embedded" (message 0).
        xcb_client_message_event_t notify{};
        notify.response_type = XCB_CLIENT_MESSAGE;
        notify.format = 32;
        notify.window = icon;
        notify.type = m_xembed;
        notify.data.data32[0] = XCB_CURRENT_TIME;
        notify.data.data32[3] = m_window;
        xcb_send_event(m_c, 0, icon, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
        xcb_flush(m_c);
    }

    xcb_connection_t *m_c;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    xcb_window_t m_icon = 0;
    xcb_atom_t m_opcode = 0;
    xcb_atom_t m_xembed = 0;
    bool m_running = false;
    QTimer m_timer;
};
