/*
 * Two lookups on an X connection: an atom by its name, and the keycodes that produce given
 * keysyms.
 */
#include "platform/xcbsupport.h"

#include <cstring>

namespace Xcb {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    // only_if_exists is 0, so the server creates the atom if it is missing; XCB_ATOM_NONE comes
    // back when no reply arrives.
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QList<xcb_keycode_t> keycodes(xcb_connection_t *connection, const QList<quint32> &keysyms)
{
    QList<xcb_keycode_t> result;
    if (keysyms.isEmpty())
        return result;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    // One request fetches the map for every keycode from min to max.
    Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, xcb_keycode_t(first), uint8_t(count)), nullptr));
    if (!map || map->keysyms_per_keycode == 0)
        return result;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(map.get());
    const int perCode = map->keysyms_per_keycode;
    for (int i = 0; i < length; ++i) {
        // Each keycode has perCode keysyms in a row, so with first 8 and perCode 4, index 9
        // belongs to keycode 8 + 9/4 = 10.
        const xcb_keycode_t code = xcb_keycode_t(first + i / perCode);
        if (keysyms.contains(syms[i]) && !result.contains(code))
            result.append(code);
    }
    return result;
}

} // namespace Xcb
