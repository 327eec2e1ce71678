#pragma once

#include "platform/desktopwindows.h"
#include "platform/virtualkeys.h"
#include "platform/xcbdesktop.h"
#include "platform/xcbsupport.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

// A user at the keyboard of an X server: keys, chords and typed text go
// through XTEST to the window that has the focus; windows are found by
// their titles, and a window's pixels can be read back to see whether what
// it shows changed.
class XKeyboard
{
public:
    explicit XKeyboard(const QByteArray &display)
        : m_desktop(display)
        , m_c(xcb_connect(display.constData(), nullptr))
    {
    }
    ~XKeyboard() { xcb_disconnect(m_c); }

    XKeyboard(const XKeyboard &) = delete;
    XKeyboard &operator=(const XKeyboard &) = delete;

    // A virtual key, pressed and released.
    bool tap(int virtualKey) { return chord({}, virtualKey); }

    // Modifiers held (X keysyms, e.g. AltKey) while a virtual key is tapped.
    bool chord(const QList<quint32> &modifiers, int virtualKey)
    {
        const QList<xcb_keycode_t> codes = Xcb::keycodes(m_c, VirtualKeys::keysyms(virtualKey));
        if (codes.isEmpty())
            return false;
        QList<xcb_keycode_t> held;
        for (quint32 modifier : modifiers) {
            const QList<xcb_keycode_t> code = Xcb::keycodes(m_c, {modifier});
            if (code.isEmpty())
                return false;
            held.append(code.first());
        }
        for (xcb_keycode_t code : held)
            send(XCB_KEY_PRESS, code);
        send(XCB_KEY_PRESS, codes.first());
        send(XCB_KEY_RELEASE, codes.first());
        for (auto it = held.crbegin(); it != held.crend(); ++it)
            send(XCB_KEY_RELEASE, *it);
        sync();
        return true;
    }

    // Types printable ASCII text as on a US keyboard, with Shift where the
    // character sits on a key's second level. False for a character the
    // keyboard lacks.
    bool type(const QString &text)
    {
        const QList<xcb_keycode_t> shift = Xcb::keycodes(m_c, {ShiftKey});
        if (shift.isEmpty())
            return false;
        for (const QChar ch : text) {
            const std::optional<Key> key = keyOf(ch.unicode());
            if (!key)
                return false;
            if (key->shifted)
                send(XCB_KEY_PRESS, shift.first());
            send(XCB_KEY_PRESS, key->code);
            send(XCB_KEY_RELEASE, key->code);
            if (key->shifted)
                send(XCB_KEY_RELEASE, shift.first());
            // A file box's completer opens its pop-up while the user types;
            // keys sent faster than a person types can land in it instead.
            sync();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // The first visible top-level window whose title starts with title, or 0.
    WindowId find(const QString &title)
    {
        for (WindowId window : m_desktop.topLevelWindows()) {
            const std::optional<WindowInfo> info = m_desktop.windowInfo(window);
            if (info && info->visible && info->title.startsWith(title))
                return window;
        }
        return 0;
    }
    // The titles of the visible windows, for failure messages.
    QString titles()
    {
        QStringList result;
        for (WindowId window : m_desktop.topLevelWindows()) {
            const std::optional<WindowInfo> info = m_desktop.windowInfo(window);
            if (info && info->visible)
                result.append(info->title);
        }
        return result.join(QLatin1Char('|'));
    }

    // Gives a window the keyboard focus, as a click on it would.
    void focus(WindowId window)
    {
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window), XCB_CURRENT_TIME);
        sync();
    }

    // The window's picture as the screen shows it (a window on top of it
    // shows too); null when it cannot be read.
    QImage picture(WindowId window)
    {
        xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, xcb_window_t(window)), nullptr);
        if (!geometry)
            return QImage();
        const uint16_t width = geometry->width;
        const uint16_t height = geometry->height;
        const uint8_t depth = geometry->depth;
        std::free(geometry);
        xcb_get_image_reply_t *image = xcb_get_image_reply(
            m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window), 0, 0, width, height, ~0u),
            nullptr);
        if (!image)
            return QImage();
        QImage result;
        // 24 and 32 bit visuals keep four bytes a pixel, rows unpadded.
        if ((depth == 24 || depth == 32) && xcb_get_image_data_length(image) == int(width) * height * 4)
            result = QImage(xcb_get_image_data(image), width, height, QImage::Format_RGB32).copy();
        std::free(image);
        return result;
    }

    static constexpr quint32 ShiftKey = 0xffe1;  // Shift_L
    static constexpr quint32 ControlKey = 0xffe3; // Control_L
    static constexpr quint32 AltKey = 0xffe9;    // Alt_L

private:
    struct Key
    {
        xcb_keycode_t code = 0;
        bool shifted = false;
    };

    // Where a Latin-1 character (its keysym is its code) sits on the keyboard.
    std::optional<Key> keyOf(quint32 keysym)
    {
        const xcb_setup_t *setup = xcb_get_setup(m_c);
        const int first = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
            m_c, xcb_get_keyboard_mapping(m_c, xcb_keycode_t(first), uint8_t(count)), nullptr);
        if (!map)
            return std::nullopt;
        std::optional<Key> found;
        const int perCode = map->keysyms_per_keycode;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
        const int length = xcb_get_keyboard_mapping_keysyms_length(map);
        for (int level = 0; level < 2 && level < perCode && !found; ++level) {
            for (int i = level; i < length; i += perCode) {
                if (syms[i] == keysym) {
                    found = Key{xcb_keycode_t(first + i / perCode), level == 1};
                    break;
                }
            }
        }
        std::free(map);
        return found;
    }

    void send(uint8_t type, xcb_keycode_t code)
    {
        xcb_test_fake_input(m_c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    XcbDesktop m_desktop;
    xcb_connection_t *m_c;
};
