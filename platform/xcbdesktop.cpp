/*
 * Answers questions about the X desktop over its own XCB connection: the top-level windows, each
 * window's class, title, frame and state, the foreground window, the desktop size, and key and
 * Scroll Lock state. It can also ask a window, or the window manager, to close a window. The
 * constructor connects and interns the needed atoms once, and every request after that waits for
 * its reply. When the connection fails, m_connection stays null and the queries answer with an
 * empty list, nullopt, false, 0 or an empty rectangle.
 */
#include "platform/xcbdesktop.h"

#include "platform/virtualkeys.h"
#include "platform/xcbsupport.h"

#include <cstring>

namespace {

// Longest property read, in 32-bit units: titles and window lists of other
// programs are outside input.
constexpr uint32_t MaxPropertyLength = 16384;

// The Scroll Lock indicator is LED 3 of the core keyboard. The server lights
// it only while Scroll Lock locks a modifier; with a keymap that binds the
// key to none, Scroll Lock reads as off.
constexpr uint32_t ScrollLockLed = 1u << 2;

// ICCCM's value for WM_STATE's first field while a window is iconified.
constexpr uint32_t IconicState = 3;

// A null reply (a failed request, such as for a window already gone) and an absent property (type
// None) both give empty bytes.
QByteArray propertyBytes(xcb_get_property_reply_t *reply)
{
    if (!reply || reply->type == XCB_ATOM_NONE)
        return QByteArray();
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
}

// Only 32-bit properties are read. For example, a list of three windows is 12 bytes and gives
// three values.
QList<quint32> propertyCards(xcb_get_property_reply_t *reply)
{
    QList<quint32> values;
    if (!reply || reply->format != 32)
        return values;
    const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4; // the length is in bytes
    for (int i = 0; i < count; ++i)
        values.append(data[i]);
    return values;
}

} // namespace

XcbDesktop::XcbDesktop(const QByteArray &displayName)
{
    int screenNumber = 0;
    // A null display name makes XCB use the DISPLAY variable, and xcb_connect sets screenNumber to
    // the screen that the name picks.
    xcb_connection_t *connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    // xcb_connect returns a connection object even on failure, and that object must still be
    // disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps through the screens to the one asked for; a display with fewer screens is given up.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(connection);
        return;
    }
    // Set only after every check has passed, so a non-null connection always comes with a valid
    // root.
    m_connection = connection;
    m_root = it.data->root;
    m_atoms.clientList = Xcb::atom(connection, "_NET_CLIENT_LIST");
    m_atoms.netWmName = Xcb::atom(connection, "_NET_WM_NAME");
    m_atoms.utf8String = Xcb::atom(connection, "UTF8_STRING");
    m_atoms.wmProtocols = Xcb::atom(connection, "WM_PROTOCOLS");
    m_atoms.wmDeleteWindow = Xcb::atom(connection, "WM_DELETE_WINDOW");
    m_atoms.activeWindow = Xcb::atom(connection, "_NET_ACTIVE_WINDOW");
    m_atoms.netWmState = Xcb::atom(connection, "_NET_WM_STATE");
    m_atoms.netWmStateHidden = Xcb::atom(connection, "_NET_WM_STATE_HIDDEN");
    m_atoms.wmState = Xcb::atom(connection, "WM_STATE");
    m_atoms.frameExtents = Xcb::atom(connection, "_NET_FRAME_EXTENTS");
    m_atoms.closeWindow = Xcb::atom(connection, "_NET_CLOSE_WINDOW");
    m_atoms.supported = Xcb::atom(connection, "_NET_SUPPORTED");
}

XcbDesktop::~XcbDesktop()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

// Errors of requests whose reply was not asked for land in the event queue;
// nothing else does, as this connection selects no events.
void XcbDesktop::dropEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
        std::free(event);
}

// Reads a window-valued or atom-valued property of any type, up to MaxPropertyLength entries. A
// missing property gives an empty list.
QList<quint32> XcbDesktop::windowList(WindowId window, xcb_atom_t property)
{
    Xcb::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, XCB_ATOM_ANY, 0, MaxPropertyLength), nullptr));
    return propertyCards(reply.get());
}

QList<WindowId> XcbDesktop::topLevelWindows()
{
    if (!m_connection)
        return {};
    // Clears queued errors at each listing, so they do not pile up in the connection.
    dropEvents();
    // A window manager lists the client windows it manages; without one the
    // top-level windows are the root's children.
    Xcb::Reply<xcb_get_property_reply_t> clients(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, m_atoms.clientList, XCB_ATOM_WINDOW, 0, MaxPropertyLength),
        nullptr));
    // The list is used only when it has type WINDOW, so a property set by something else with
    // another type falls back to the tree.
    if (clients && clients->type == XCB_ATOM_WINDOW)
        return propertyCards(clients.get());
    return childWindows(m_root);
}

QList<WindowId> XcbDesktop::childWindows(WindowId window)
{
    QList<WindowId> result;
    if (!m_connection)
        return result;
    // The reply is null when the window no longer exists, which gives an empty list.
    Xcb::Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
    if (!tree)
        return result;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    result.reserve(count);
    for (int i = 0; i < count; ++i)
        result.append(children[i]);
    return result;
}

std::optional<WindowInfo> XcbDesktop::windowInfo(WindowId window)
{
    if (!m_connection || window == 0)
        return std::nullopt;
    auto property = [this, window](xcb_atom_t name, xcb_atom_t type) {
        return xcb_get_property(m_connection, 0, window, name, type, 0, MaxPropertyLength);
    };
    // Every request first, then the replies: one round trip per window.
    const auto attributesCookie = xcb_get_window_attributes(m_connection, window);
    const auto geometryCookie = xcb_get_geometry(m_connection, window);
    const auto positionCookie = xcb_translate_coordinates(m_connection, window, m_root, 0, 0);
    const auto classCookie = property(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const auto netNameCookie = property(m_atoms.netWmName, m_atoms.utf8String);
    const auto nameCookie = property(XCB_ATOM_WM_NAME, XCB_ATOM_ANY);
    const auto transientCookie = property(XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    const auto netStateCookie = property(m_atoms.netWmState, XCB_ATOM_ATOM);
    const auto stateCookie = property(m_atoms.wmState, m_atoms.wmState);
    const auto extentsCookie = property(m_atoms.frameExtents, XCB_ATOM_CARDINAL);

    // Every reply is collected before any result is checked, so no reply is left waiting in the
    // connection when the function returns early.
    Xcb::Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(m_connection, attributesCookie, nullptr));
    Xcb::Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(m_connection, geometryCookie, nullptr));
    Xcb::Reply<xcb_translate_coordinates_reply_t> position(
        xcb_translate_coordinates_reply(m_connection, positionCookie, nullptr));
    auto reply = [this](xcb_get_property_cookie_t cookie) {
        return Xcb::Reply<xcb_get_property_reply_t>(xcb_get_property_reply(m_connection, cookie, nullptr));
    };
    const auto classReply = reply(classCookie);
    const auto netNameReply = reply(netNameCookie);
    const auto nameReply = reply(nameCookie);
    const auto transientReply = reply(transientCookie);
    const auto netStateReply = reply(netStateCookie);
    const auto stateReply = reply(stateCookie);
    const auto extentsReply = reply(extentsCookie);
    // Without attributes, geometry and root position there is no frame to give, so the window
    // counts as gone.
    if (!attributes || !geometry || !position)
        return std::nullopt;

    WindowInfo info;
    // WM_CLASS holds "instance\0class\0"; the class part names the program.
    const QList<QByteArray> classParts = propertyBytes(classReply.get()).split('\0');
    // Splitting "instance\0class\0" gives three parts, the last one empty. Fewer than two means no
    // class was set.
    if (classParts.size() >= 2)
        info.className = QString::fromLatin1(classParts.at(1));
    // The UTF-8 _NET_WM_NAME wins. Otherwise WM_NAME is decoded by its type: UTF-8 if it says so,
    // Latin-1 if not.
    const QByteArray netName = propertyBytes(netNameReply.get());
    if (!netName.isEmpty())
        info.title = QString::fromUtf8(netName);
    else if (nameReply && nameReply->type == m_atoms.utf8String)
        info.title = QString::fromUtf8(propertyBytes(nameReply.get()));
    else
        info.title = QString::fromLatin1(propertyBytes(nameReply.get()));

    // _NET_FRAME_EXTENTS holds left, right, top, bottom. For example, a client at (100, 50) of
    // size 800x600 with extents 4, 4, 30, 4 gives a frame at (96, 20) of size 808x634.
    QRect frame(position->dst_x, position->dst_y, geometry->width, geometry->height);
    const QList<quint32> extents = propertyCards(extentsReply.get());
    if (extents.size() == 4)
        frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
    info.frame = frame;
    // Viewable means the window and all its ancestors are mapped.
    info.visible = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    const QList<quint32> states = propertyCards(netStateReply.get());
    const QList<quint32> wmState = propertyCards(stateReply.get());
    // Either the EWMH hidden state or the ICCCM iconic state counts as minimised.
    info.minimised = states.contains(m_atoms.netWmStateHidden) || (!wmState.isEmpty() && wmState.first() == IconicState);
    const QList<quint32> transient = propertyCards(transientReply.get());
    // A nonzero WM_TRANSIENT_FOR marks a dialog or other window owned by another one.
    info.hasParent = !transient.isEmpty() && transient.first() != 0;
    return info;
}

bool XcbDesktop::closeWindow(WindowId window)
{
    if (!m_connection || window == 0)
        return false;
    // Zeroed first so that the unused data words and padding go out as zeros.
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    uint32_t mask = XCB_EVENT_MASK_NO_EVENT;
    xcb_window_t destination = window;
    // A window that lists WM_DELETE_WINDOW in WM_PROTOCOLS is asked directly. With no event mask,
    // the message goes to the client that made the window.
    if (windowList(window, m_atoms.wmProtocols).contains(m_atoms.wmDeleteWindow)) {
        message.window = window;
        message.type = m_atoms.wmProtocols;
        message.data.data32[0] = m_atoms.wmDeleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
    } else if (windowList(m_root, m_atoms.supported).contains(m_atoms.closeWindow)) {
        // A window that takes no close request from us may still be closed
        // by the window manager, as its title-bar button would.
        message.window = window;
        message.type = m_atoms.closeWindow;
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = 2; // the request comes from a tool, not the application
        // Sent to the root with the substructure masks, which is how a window manager that selects
        // redirection on the root receives it.
        destination = m_root;
        mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    } else {
        return false;
    }
    // A checked send reports whether the server took the message. True does not mean the window
    // has closed.
    const auto cookie = xcb_send_event_checked(m_connection, 0, destination, mask, reinterpret_cast<const char *>(&message));
    Xcb::Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
    return !error;
}

WindowId XcbDesktop::foregroundWindow()
{
    if (!m_connection)
        return 0;
    // The window manager's _NET_ACTIVE_WINDOW is used first, and 0 there means no window is
    // active.
    const QList<quint32> active = windowList(m_root, m_atoms.activeWindow);
    if (!active.isEmpty() && active.first() != 0)
        return active.first();
    // No window manager: the top-level window that holds the input focus.
    Xcb::Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    // No focus, and focus that follows the pointer, name no window.
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return 0;
    xcb_window_t window = focus->focus;
    // Climbs parents until the window's parent is the root. Focus on the root itself gives 0, and
    // the depth cap of 64 bounds the number of round trips.
    for (int depth = 0; window != m_root && depth < 64; ++depth) {
        Xcb::Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree)
            return 0;
        if (tree->parent == m_root)
            return window;
        window = tree->parent;
    }
    return 0;
}

QRect XcbDesktop::virtualDesktop()
{
    if (!m_connection)
        return QRect();
    // The root window spans every monitor, and follows changes of layout.
    Xcb::Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_root), nullptr));
    // Origin (0, 0) with the root's size.
    return geometry ? QRect(0, 0, geometry->width, geometry->height) : QRect();
}

bool XcbDesktop::isKeyDown(int virtualKey)
{
    if (!m_connection)
        return false;
    // A virtual key may map to several keycodes, such as the left and right Shift keys. A key with
    // no keycode is never down.
    const QList<xcb_keycode_t> codes = Xcb::keycodes(m_connection, VirtualKeys::keysyms(virtualKey));
    if (codes.isEmpty())
        return false;
    Xcb::Reply<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr));
    if (!keymap)
        return false;
    for (xcb_keycode_t code : codes) {
        // The keymap holds one bit per keycode. For example, keycode 38 is bit 6 of byte 4.
        if (keymap->keys[code / 8] & (1 << (code % 8)))
            return true;
    }
    return false;
}

bool XcbDesktop::scrollLockOn()
{
    if (!m_connection)
        return false;
    Xcb::Reply<xcb_get_keyboard_control_reply_t> control(
        xcb_get_keyboard_control_reply(m_connection, xcb_get_keyboard_control(m_connection), nullptr));
    // A failed request reads as off.
    return control && (control->led_mask & ScrollLockLed);
}
