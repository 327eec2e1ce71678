#pragma once

#include "platform/desktopwindows.h"
#include "platform/virtualkeys.h"
#include "platform/xcbdesktop.h"
#include "platform/xcbsupport.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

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
//
// Keys are only sent once what a person would wait for is there: the
// window shown and holding the keyboard, a menu open, a dialog up. The
// X server queues a key for the window that has the focus when it arrives,
// so a key sent before the focus moved is lost to a busy program; the
// waits below poll the server instead of pausing for a fixed time.
class XKeyboard
{
public:
    // How long a wait may take before the test gives up: a guard against a
    // hang, not a measure of speed.
    static constexpr int Patience = 30000;

    explicit XKeyboard(const QByteArray &display)
        : m_desktop(display)
        , m_c(xcb_connect(display.constData(), nullptr))
    {
    }
    ~XKeyboard() { xcb_disconnect(m_c); }

    XKeyboard(const XKeyboard &) = delete;
    XKeyboard &operator=(const XKeyboard &) = delete;

    // A virtual key, pressed and released, times times in a row.
    bool tap(int virtualKey, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            if (!chord({}, virtualKey))
                return false;
        }
        return true;
    }

    // Modifiers held (X keysyms, e.g. AltKey) while a virtual key is tapped.
    bool chord(const QList<quint32> &modifiers, int virtualKey)
    {
        return holdChord(modifiers, virtualKey, [] { return true; });
    }

    // A chord whose keys stay down until the program answered it (done()
    // holds), as a hand stays on the keyboard while a system-wide hot key
    // is being answered. False when no answer came within the time.
    template <typename Condition>
    bool holdChord(const QList<quint32> &modifiers, int virtualKey, Condition done, int timeoutMs = Patience)
    {
        const QList<xcb_keycode_t> key = Xcb::keycodes(m_c, VirtualKeys::keysyms(virtualKey));
        QList<xcb_keycode_t> held;
        if (key.isEmpty() || !modifierCodes(modifiers, &held))
            return false;
        held.append(key.first());
        for (xcb_keycode_t code : held)
            send(XCB_KEY_PRESS, code);
        sync();
        const bool answered = waitUntil(done, timeoutMs);
        for (auto it = held.crbegin(); it != held.crend(); ++it)
            send(XCB_KEY_RELEASE, *it);
        sync();
        return answered;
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
            // A file box's completer opens its pop-up while the user types,
            // and the pop-up holds the keyboard. When a key makes the
            // program close it, keys that reached the pop-up before the
            // program let the keyboard go are lost: while a pop-up shows,
            // each key waits until the one before it is drawn.
            const WindowId window = popups().isEmpty() ? 0 : focused();
            const QImage before = window ? picture(window) : QImage();
            if (key->shifted)
                send(XCB_KEY_PRESS, shift.first());
            send(XCB_KEY_PRESS, key->code);
            send(XCB_KEY_RELEASE, key->code);
            if (key->shifted)
                send(XCB_KEY_RELEASE, shift.first());
            sync();
            if (!before.isNull())
                waitUntil([&] { return drawnChange(before, picture(window)); }, 5000);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // The first visible top-level window whose title starts with title, or 0.
    // A window the program shows over the others (a menu, whose title may be
    // the program's name) counts only when no ordinary window matches.
    WindowId find(const QString &title)
    {
        WindowId overlay = 0;
        for (WindowId window : m_desktop.topLevelWindows()) {
            const std::optional<WindowInfo> info = m_desktop.windowInfo(window);
            if (!info || !info->visible || !info->title.startsWith(title))
                continue;
            if (!bypassesManager(window))
                return window;
            if (!overlay)
                overlay = window;
        }
        return overlay;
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

    // Waits for a visible top-level window whose title starts with title;
    // 0 when none showed within the time.
    WindowId waitForWindow(const QString &title, int timeoutMs = Patience)
    {
        WindowId window = 0;
        waitUntil([&] { return (window = find(title)) != 0; }, timeoutMs);
        return window;
    }
    // Waits until no visible window's title starts with title.
    bool waitForNoWindow(const QString &title, int timeoutMs = Patience)
    {
        return waitUntil([&] { return find(title) == 0; }, timeoutMs);
    }

    // Gives a window the keyboard focus, as a click on it would.
    void focus(WindowId window)
    {
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window), XCB_CURRENT_TIME);
        sync();
    }
    // The top-level window that holds the keyboard focus, or 0.
    WindowId focused() { return m_desktop.foregroundWindow(); }
    // Gives the window the keyboard and waits until the server names it (or
    // one of its children) as the focus. The program hears of the focus
    // before any key sent after this returns.
    bool activate(WindowId window, int timeoutMs = Patience)
    {
        if (!window)
            return false;
        return waitUntil(
            [&] {
                if (focused() == window)
                    return true;
                // Not yet mapped, or the program moved the focus meanwhile.
                focus(window);
                return focused() == window;
            },
            timeoutMs);
    }
    // Waits until the window holds the keyboard without giving it: the
    // program hands a window it shows the focus once the server has mapped
    // it, which on a busy machine comes after the window is seen, and would
    // take the focus back from a window activated meanwhile.
    bool waitForFocus(WindowId window, int timeoutMs = Patience)
    {
        return window && waitUntil([&] { return focused() == window; }, timeoutMs);
    }
    // Waits for the window with the title and gives it the keyboard; 0 when
    // it did not show or take the focus within the time.
    WindowId activate(const QString &title, int timeoutMs = Patience)
    {
        const WindowId window = waitForWindow(title, timeoutMs);
        return activate(window, timeoutMs) ? window : 0;
    }

    // The program's shown pop-ups (menus, completion lists): windows that
    // bypass the window manager, as no other window of ours does.
    QList<WindowId> popups()
    {
        QList<WindowId> result;
        for (WindowId window : m_desktop.childWindows(rootWindow())) {
            if (bypassesManager(window, true))
                result.append(window);
        }
        return result;
    }
    // Waits until a pop-up shows that was not shown before.
    bool waitForNewPopup(const QList<WindowId> &before, int timeoutMs = Patience)
    {
        return waitUntil(
            [&] {
                for (WindowId window : popups()) {
                    if (!before.contains(window))
                        return true;
                }
                return false;
            },
            timeoutMs);
    }
    // Waits until every pop-up has gone (a menu closed on its command).
    bool waitForNoPopup(int timeoutMs = Patience)
    {
        return waitUntil([&] { return popups().isEmpty(); }, timeoutMs);
    }
    // A key or chord that opens a menu or submenu, and the wait for it to show.
    bool openMenu(const QList<quint32> &modifiers, int virtualKey, int timeoutMs = Patience)
    {
        const QList<WindowId> before = popups();
        return chord(modifiers, virtualKey) && waitForNewPopup(before, timeoutMs);
    }

    // A left click at a point of the screen, with modifier keys (X keysyms)
    // held.
    bool click(int x, int y, const QList<quint32> &modifiers = {})
    {
        return press(x, y, LeftButton, 1, modifiers);
    }
    // A right click at a point of the screen, as for a context menu.
    bool rightClick(int x, int y) { return press(x, y, RightButton, 1); }
    // Two left clicks at once at a point of the screen: a double click.
    bool doubleClick(int x, int y) { return press(x, y, LeftButton, 2); }

    // The pointer moved to a point of the screen, no button pressed.
    bool hover(int x, int y)
    {
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, rootWindow(), qint16(x), qint16(y), 0);
        sync();
        return true;
    }

    // What the desktop knows of a window: its title, frame and state.
    std::optional<WindowInfo> info(WindowId window) { return m_desktop.windowInfo(window); }

    // Whether the window is still on screen.
    bool shown(WindowId window)
    {
        const std::optional<WindowInfo> info = m_desktop.windowInfo(window);
        return info && info->visible;
    }
    // Waits until the window has left the screen.
    bool waitForHidden(WindowId window, int timeoutMs = Patience)
    {
        return waitUntil([&] { return !shown(window); }, timeoutMs);
    }

    // Presses Return in a file box until it closes: a completion list shown
    // over the name takes a Return of its own, and may show late.
    bool acceptFileBox(WindowId box, int timeoutMs = Patience)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (shown(box)) {
            if (deadline.hasExpired())
                return false;
            const bool listShown = !popups().isEmpty();
            if (!tap(0x0D))
                return false;
            if (listShown)
                waitForNoPopup(5000);
            else
                waitUntil([&] { return !shown(box) || !popups().isEmpty(); }, 5000);
        }
        return true;
    }

    // Polls until done() holds, letting the test's own events run; false
    // when the time ran out.
    template <typename Condition>
    static bool waitUntil(Condition done, int timeoutMs = Patience)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(50);
        }
        return true;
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

    // The window's picture once it is drawn: not one plain colour, and the
    // same on two looks a moment apart. Null when it did not settle in time.
    QImage settledPicture(WindowId window, int timeoutMs = Patience)
    {
        QImage last;
        QImage result;
        waitUntil(
            [&] {
                const QImage now = picture(window);
                if (!now.isNull() && now == last && !plain(now)) {
                    result = now;
                    return true;
                }
                last = now;
                QTest::qWait(300);
                return false;
            },
            timeoutMs);
        return result;
    }

    // The window's picture once it shows something other than before and
    // has settled: what a key changed, drawn to its end (a button pressed
    // from the keyboard stays down a moment before it acts). Null when
    // nothing changed in time.
    QImage changedPicture(WindowId window, const QImage &before, int timeoutMs = Patience)
    {
        QImage result;
        waitUntil(
            [&] {
                const QImage now = settledPicture(window, timeoutMs);
                if (now.isNull() || now == before)
                    return false;
                result = now;
                return true;
            },
            timeoutMs);
        return result;
    }

    static constexpr quint32 ShiftKey = 0xffe1;  // Shift_L
    static constexpr quint32 ControlKey = 0xffe3; // Control_L
    static constexpr quint32 AltKey = 0xffe9;    // Alt_L

private:
    static constexpr uint8_t LeftButton = 1;
    static constexpr uint8_t RightButton = 3;

    // The pointer to a point of the screen, and a button pressed and
    // released there times times, with modifier keys (X keysyms) held.
    bool press(int x, int y, uint8_t button, int times, const QList<quint32> &modifiers = {})
    {
        QList<xcb_keycode_t> held;
        if (!modifierCodes(modifiers, &held))
            return false;
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, rootWindow(), qint16(x), qint16(y), 0);
        for (xcb_keycode_t code : held)
            send(XCB_KEY_PRESS, code);
        for (int i = 0; i < times; ++i) {
            xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        for (auto it = held.crbegin(); it != held.crend(); ++it)
            send(XCB_KEY_RELEASE, *it);
        sync();
        return true;
    }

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
    // The keycodes of modifier keysyms; false when the keyboard lacks one.
    bool modifierCodes(const QList<quint32> &modifiers, QList<xcb_keycode_t> *codes)
    {
        for (quint32 modifier : modifiers) {
            const QList<xcb_keycode_t> code = Xcb::keycodes(m_c, {modifier});
            if (code.isEmpty())
                return false;
            codes->append(code.first());
        }
        return true;
    }

    // Whether after shows more than before did: a text cursor that blinks
    // changes one column of pixels, a character drawn changes several.
    static bool drawnChange(const QImage &before, const QImage &after)
    {
        if (after.isNull() || after.size() != before.size())
            return !after.isNull();
        int columns = 0;
        for (int x = 0; x < after.width() && columns < 3; ++x) {
            for (int y = 0; y < after.height(); ++y) {
                if (after.pixel(x, y) != before.pixel(x, y)) {
                    ++columns;
                    break;
                }
            }
        }
        return columns >= 3;
    }

    static bool plain(const QImage &image)
    {
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (line[x] != first)
                    return false;
            }
        }
        return true;
    }

    // Whether the window is one a window manager leaves alone (and, with
    // shown, whether it is on screen too).
    bool bypassesManager(WindowId window, bool shown = false)
    {
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, xcb_window_t(window)), nullptr);
        const bool result = attributes && attributes->override_redirect
                            && (!shown || attributes->map_state == XCB_MAP_STATE_VIEWABLE);
        std::free(attributes);
        return result;
    }
    xcb_window_t rootWindow() { return xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root; }
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    XcbDesktop m_desktop;
    xcb_connection_t *m_c;
};

// Selects everything in the main window's current list and asks for View >
// Properties until the window called title shows and holds the keyboard:
// the list may still be filling when the first keys arrive. A window the
// program does not hand the focus itself (a plug-in's) is given it.
// viewMenu: the View menu's letter in the language shown ('A' in French).
inline bool openSelectionProperties(XKeyboard &keyboard, const QString &title, bool takesFocus = true,
                                    int viewMenu = 'V')
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!keyboard.activate(QStringLiteral("Sivano")))
            return false;
        keyboard.chord({XKeyboard::ControlKey}, 'A');
        if (!keyboard.openMenu({XKeyboard::AltKey}, viewMenu))
            return false;
        keyboard.tap('P');
        // Once the window has taken the keyboard, the keys meant for the
        // main window cannot land in it.
        if (const WindowId window = keyboard.waitForWindow(title, 3000))
            return takesFocus ? keyboard.waitForFocus(window) : keyboard.activate(window);
        // The command was not there yet: the menu is still open.
        keyboard.tap(0x1B);
        keyboard.waitForNoPopup();
    }
    return false;
}
