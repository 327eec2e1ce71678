// Runs against a private Xvfb server started here, with Qt itself on X11,
// so that real windows, key grabs and XTEST key presses are involved.
#include "common/xvfbserver.h"
#include "core/services/popup.h"
#include "core/services/shortcuts.h"
#include "platform/virtualkeys.h"
#include "platform/xcbdesktop.h"
#include "platform/xcbhotkeys.h"
#include "platform/xcbsupport.h"
#include "common/xvfbserver.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// Another program's windows, made on a connection of their own. Like a real
// program it destroys a window when asked to close it.
class Client
{
public:
    // Opens its own connection to the test display and looks up the atoms once, so the desktop
    // code under test sees these windows as belonging to a separate client.
    explicit Client(const QByteArray &display)
    {
        m_c = xcb_connect(display.constData(), nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_protocols = Xcb::atom(m_c, "WM_PROTOCOLS");
        m_delete = Xcb::atom(m_c, "WM_DELETE_WINDOW");
    }
    ~Client() { xcb_disconnect(m_c); }

    xcb_connection_t *connection() const { return m_c; }
    xcb_window_t root() const { return m_root; }

    // Makes and maps a top-level window with class, UTF-8 title and WM_DELETE_WINDOW support,
    // optionally transient for another; the final sync means the window exists on the server
    // before the test looks for it.
    xcb_window_t create(const QByteArray &cls, const QString &title, const QRect &rect, xcb_window_t transientFor = 0)
    {
        const xcb_window_t w = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, int16_t(rect.x()), int16_t(rect.y()),
                          uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        // WM_CLASS holds two NUL-terminated strings, instance then class; the literal's size 9
        // keeps the first NUL.
        const QByteArray wmClass = QByteArray("instance\0", 9) + cls + '\0';
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.constData());
        const QByteArray name = title.toUtf8();
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, Xcb::atom(m_c, "_NET_WM_NAME"),
                            Xcb::atom(m_c, "UTF8_STRING"), 8, uint32_t(name.size()), name.constData());
        // Listing WM_DELETE_WINDOW is what makes a polite close arrive as a client message rather
        // than a kill.
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, m_protocols, XCB_ATOM_ATOM, 32, 1, &m_delete);
        if (transientFor)
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                                &transientFor);
        xcb_map_window(m_c, w);
        sync();
        return w;
    }

    // A GetInputFocus round trip: its reply comes only after the server has handled every earlier
    // request on this connection.
    void sync()
    {
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

    // Handles what has arrived; the windows asked to close so far.
    QList<xcb_window_t> closeRequests()
    {
        // Polling never blocks, so the QTRY macros can call this repeatedly while waiting.
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
            // The mask strips the high bit that marks events delivered by SendEvent, which is how
            // close requests come.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                if (message->type == m_protocols && message->data.data32[0] == m_delete) {
                    m_closeRequests.append(message->window);
                    xcb_destroy_window(m_c, message->window);
                    xcb_flush(m_c);
                }
            }
            std::free(event);
        }
        // Returns every request seen since the client was made, not just new ones, so callers
        // compare totals.
        return m_closeRequests;
    }

    // Puts the key's first keycode into the first slot of the given modifier in the server's 8-row
    // modifier map, leaving the other slots as they were.
    void bindToModifier(int virtualKey, int modifier)
    {
        Xcb::Reply<xcb_get_modifier_mapping_reply_t> map(
            xcb_get_modifier_mapping_reply(m_c, xcb_get_modifier_mapping(m_c), nullptr));
        QVERIFY(map);
        const int perModifier = map->keycodes_per_modifier;
        QList<xcb_keycode_t> codes(xcb_get_modifier_mapping_keycodes(map.get()),
                                   xcb_get_modifier_mapping_keycodes(map.get()) + 8 * perModifier);
        codes[modifier * perModifier] = Xcb::keycodes(m_c, VirtualKeys::keysyms(virtualKey)).value(0);
        Xcb::Reply<xcb_set_modifier_mapping_reply_t> set(xcb_set_modifier_mapping_reply(
            m_c, xcb_set_modifier_mapping(m_c, uint8_t(perModifier), codes.constData()), nullptr));
        QVERIFY(set && set->status == XCB_MAPPING_STATUS_SUCCESS);
    }

    // Presses or releases the key's first keycode through XTEST, then syncs so the key state has
    // changed before the test reads it.
    void key(int virtualKey, bool press)
    {
        const QList<xcb_keycode_t> codes = Xcb::keycodes(m_c, VirtualKeys::keysyms(virtualKey));
        QVERIFY(!codes.isEmpty());
        xcb_test_fake_input(m_c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes.first(), XCB_CURRENT_TIME, m_root, 0,
                            0, 0);
        sync();
    }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_root;
    xcb_atom_t m_protocols;
    xcb_atom_t m_delete;
    QList<xcb_window_t> m_closeRequests;
};

// Filled in by main before any case runs; an empty display means the server did not start.
bool serverInstalled = false;
QByteArray serverDisplay;

} // namespace

class TestX11Desktop : public QObject
{
    Q_OBJECT

private slots:
    // A missing Xvfb skips each case, while an Xvfb that failed to start fails it.
    void init()
    {
        if (!serverInstalled)
            QSKIP("Xvfb is not installed");
        QVERIFY2(!serverDisplay.isEmpty(), "Xvfb did not start");
    }

    void describesWindows()
    {
        Client client(serverDisplay);
        XcbDesktop desktop(serverDisplay);
        QVERIFY(desktop.isConnected());
        QCOMPARE(desktop.virtualDesktop(), QRect(0, 0, 1280, 1024));

        // The non-ASCII title checks that the window name is decoded as UTF-8.
        const xcb_window_t main = client.create("MozillaWindowClass", QString::fromUtf8("Café – news"),
                                                QRect(30, 40, 640, 480));
        // Being transient for main is what gives the dialog hasParent.
        const xcb_window_t dialog = client.create("OpWindow", QStringLiteral("Dialog"), QRect(50, 60, 200, 100), main);
        const QList<WindowId> windows = desktop.topLevelWindows();
        QVERIFY(windows.contains(main));
        QVERIFY(windows.contains(dialog));

        const std::optional<WindowInfo> info = desktop.windowInfo(main);
        QVERIFY(info);
        QCOMPARE(info->className, QStringLiteral("MozillaWindowClass"));
        QCOMPARE(info->title, QString::fromUtf8("Café – news"));
        QCOMPARE(info->frame, QRect(30, 40, 640, 480));
        QVERIFY(info->visible);
        QVERIFY(!info->minimised);
        QVERIFY(!info->hasParent);
        QVERIFY(desktop.windowInfo(dialog)->hasParent);

        // Focus is moved from the other client; foregroundWindow must read the server's focus, not
        // anything of its own.
        xcb_set_input_focus(client.connection(), XCB_INPUT_FOCUS_PARENT, dialog, XCB_CURRENT_TIME);
        client.sync();
        QCOMPARE(desktop.foregroundWindow(), WindowId(dialog));

        xcb_destroy_window(client.connection(), dialog);
        client.sync();
        // Once destroyed, the window has no info and closing it reports failure.
        QVERIFY(!desktop.windowInfo(dialog));
        QVERIFY(!desktop.closeWindow(dialog));
    }

    void closesMatchingWindows()
    {
        Client client(serverDisplay);
        XcbDesktop desktop(serverDisplay);
        QStringList log;
        TSPopupHooks hooks;
        hooks.Log = [&](const QString &text, bool) { log << text; };
        // The desktop serves as both window services the popup needs.
        TSPopup popup(TSPopupServices{&desktop, &desktop, nullptr, nullptr, nullptr}, hooks);
        popup.SetTitles({"*pills*"});
        popup.SetHeuristic(true);

        // Expected outcome: the title pattern matches this one case-insensitively, the bank
        // matches nothing, the terminal is not a browser class, and the banner is caught by the
        // heuristic.
        const xcb_window_t ad = client.create("MozillaWindowClass", QStringLiteral("Cheap PILLS"), QRect(0, 0, 800, 600));
        const xcb_window_t bank = client.create("MozillaWindowClass", QStringLiteral("My bank"), QRect(0, 0, 800, 600));
        const xcb_window_t shell = client.create("XTerm", QStringLiteral("pills.txt"), QRect(0, 0, 800, 600));
        const xcb_window_t banner = client.create("MozillaWindowClass", QStringLiteral("Banner"), QRect(0, 0, 468, 60));
        popup.SetNetscape(true);

        // Counts accumulate, so this waits until exactly the two expected windows were asked to
        // close.
        QTRY_COMPARE(client.closeRequests().size(), 2);
        const QList<xcb_window_t> closed = client.closeRequests();
        QCOMPARE(QSet<xcb_window_t>(closed.begin(), closed.end()), QSet<xcb_window_t>({ad, banner}));
        QTRY_COMPARE(log.size(), 2);
        QVERIFY(log.contains("POPUP: Killed Cheap PILLS (*pills*)"));
        QVERIFY(log.contains("POPUP: Killed Banner (Heuristic)"));
        // Both were seen in the pass that closed the others.
        QVERIFY(desktop.windowInfo(bank));
        QVERIFY(desktop.windowInfo(shell));

        // The hot key's step takes the title of the browser window in front.
        xcb_set_input_focus(client.connection(), XCB_INPUT_FOCUS_PARENT, bank, XCB_CURRENT_TIME);
        client.sync();
        // Adds the focused window's title as a new pattern; the bank then matches and becomes the
        // third close request.
        popup.AddForegroundTitle();
        QCOMPARE(popup.Titles(), QStringList({"*pills*", "My bank"}));
        QTRY_COMPARE(client.closeRequests().size(), 3);
        QCOMPARE(client.closeRequests().last(), bank);
    }

    void keyState()
    {
        Client client(serverDisplay);
        XcbDesktop desktop(serverDisplay);
        TShortCuts shortCuts(nullptr, &desktop);
        QVERIFY(!desktop.isKeyDown(VirtualKeys::KeyControl));
        client.key(VirtualKeys::KeyControl, true);
        QVERIFY(desktop.isKeyDown(VirtualKeys::KeyControl));
        // With only Ctrl down the value for Ctrl alone matches; adding Shift makes it fail and the
        // Ctrl+Shift value match.
        QVERIFY(shortCuts.ModifiersDown(17));
        client.key(VirtualKeys::KeyShift, true);
        QVERIFY(!shortCuts.ModifiersDown(17));
        QVERIFY(shortCuts.ModifiersDown(33));
        client.key(VirtualKeys::KeyShift, false);
        client.key(VirtualKeys::KeyControl, false);
        QVERIFY(!desktop.isKeyDown(VirtualKeys::KeyControl));

        // Scroll Lock is a toggle: one press turns it on, the next off. Its
        // light follows only once the key locks a modifier, as on a desktop.
        client.bindToModifier(0x91, 5);
        // Scroll Lock's state is read only after the key was bound to a modifier, since the toggle
        // is tracked through that modifier.
        QVERIFY(!desktop.scrollLockOn());
        client.key(0x91, true);
        client.key(0x91, false);
        QVERIFY(desktop.scrollLockOn());
        client.key(0x91, true);
        client.key(0x91, false);
        QVERIFY(!desktop.scrollLockOn());
    }

    void hotKeyIsReceived()
    {
        // Global hot keys here need Qt itself on X11, since the grabs go through Qt's connection.
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY2(x11, "Qt does not run on X11");
        Client client(serverDisplay);
        XcbHotKeys hotKeys;
        QVERIFY(hotKeys.isAvailable());
        int popupDialogs = 0;
        int quickDownloads = 0;
        TShortCutActions actions;
        actions.AddPopupDialog = [&] { ++popupDialogs; };
        actions.QuickDownload = [&] { ++quickDownloads; };
        TShortCuts shortCuts(&hotKeys, nullptr, actions);
        hotKeys.setHandler([&](int id) { shortCuts.HandleHotKey(id); });
        shortCuts.LoadFromXml(nullptr); // grabs Ctrl+Shift+Alt+P among others
        // Grabs go through Qt's own connection and the presses through the
        // client's: a round trip makes sure the server has seen each change
        // of grabs before the next press arrives.
        auto sync = [&] { free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr)); };
        // Waits until the grabs made while loading are in place before any key is pressed.
        sync();

        // Presses the keys in order and releases them in reverse, as a person would.
        auto press = [&](QList<int> keys) {
            for (int k : keys)
                client.key(k, true);
            for (auto it = keys.crbegin(); it != keys.crend(); ++it)
                client.key(*it, false);
        };
        press({VirtualKeys::KeyControl, VirtualKeys::KeyShift, VirtualKeys::KeyAlt, 'P'});
        QTRY_COMPARE(popupDialogs, 1);

        // Without Alt it is not the hot key; once released it is no hot key at all.
        press({VirtualKeys::KeyControl, VirtualKeys::KeyShift, 'P'});
        // The hot key is released here, so the next press must not count; the press after it is
        // re-enabled and counts, giving two dialogs.
        shortCuts.SetPopupAddActive(false);
        sync();
        press({VirtualKeys::KeyControl, VirtualKeys::KeyShift, VirtualKeys::KeyAlt, 'P'});
        shortCuts.SetPopupAddActive(true);
        sync();
        press({VirtualKeys::KeyControl, VirtualKeys::KeyShift, VirtualKeys::KeyAlt, 'P'});
        // Presses arrive in order: once this last one is in, every earlier one is.
        press({VirtualKeys::KeyControl, VirtualKeys::KeyShift, VirtualKeys::KeyAlt, 0x2D});
        // Once the Ins hot key's action has run, all earlier presses have been handled, so the
        // dialog count is final.
        QTRY_COMPARE(quickDownloads, 1);
        QCOMPARE(popupDialogs, 2);

        // A combination another program holds cannot be registered.
        QVERIFY(hotKeys.registerHotKey(10, 'K', GlobalHotKeys::ModControl));
        // The other client grabs Ctrl+J on the root window; X lets only one client grab a given
        // key and modifiers there, so registering it next fails.
        xcb_grab_key(client.connection(), 0, client.root(), XCB_MOD_MASK_CONTROL,
                     Xcb::keycodes(client.connection(), VirtualKeys::keysyms('J')).first(), XCB_GRAB_MODE_ASYNC,
                     XCB_GRAB_MODE_ASYNC);
        client.sync();
        QVERIFY(!hotKeys.registerHotKey(11, 'J', GlobalHotKeys::ModControl));
    }
};

// Starts Xvfb and points DISPLAY and Qt's platform at it before QGuiApplication exists, so Qt
// connects to the private server; the server lives until main returns.
int main(int argc, char **argv)
{
    XvfbServer server;
    serverInstalled = server.installed();
    serverDisplay = server.display();
    if (!serverDisplay.isEmpty()) {
        qputenv("DISPLAY", serverDisplay);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QGuiApplication app(argc, argv);
    TestX11Desktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11desktop.moc"
