#pragma once

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Small helpers shared by the X11 implementations.
namespace Xcb {

struct FreeReply
{
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t *connection, const char *name);

// The keycodes that produce one of these keysyms in the current keyboard map.
QList<xcb_keycode_t> keycodes(xcb_connection_t *connection, const QList<quint32> &keysyms);

} // namespace Xcb
