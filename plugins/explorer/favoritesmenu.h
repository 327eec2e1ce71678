#pragma once

#include "plugins/explorer/kitnamespace.h"
#include "plugins/explorer/logpass.h"

#include <functional>

class QAction;
class QMenu;
class XmlElement;

namespace SIVANO_EXPLORER_NS {

struct TSiteKind;

// Runs when a favourite or a preset site is chosen; the action's hint
// (status tip) holds the address and, for a favourite, its data the
// TLogPass.
using TSiteChosen = std::function<void(QAction *)>;

// One entry of an explorer's preset sites, in menu order: a submenu when
// Url is null (the entries of the next depth that follow fill it), else a
// site.
struct TPresetSite
{
    int Depth;
    const char *Caption;
    const char *Url;
};

// Appends the preset sites to menu. Each submenu and site is named after
// its caption ("siteNorthAmerica"), which language files translate.
void AddPresetSites(QMenu *menu, const TPresetSite *sites, int count, const TSiteChosen &chosen);

// Appends the favourites tree of the "Favorites" element to menu: each
// "Item" an item with its "Name", its "Url" as hint and its login data, each
// "Category" a submenu filled the same way. An element without children
// gives one disabled item captioned noItem; a missing element gives none.
// Categories nested deeper than MaxFavoriteDepth are left out.
void AddFavorites(QMenu *menu, const XmlElement *favorites, const TSiteKind &kind, const QString &noItem,
                  const TSiteChosen &chosen);

// The login data of a favourites "Item": the password unscrambled and,
// with a port, "Port" (the default when missing or out of range).
TLogPass favoriteLogPass(const XmlElement *item, bool withPort);

// The address a chosen favourite or preset action holds.
QString siteAddress(const QAction *action);

// Deepest category level read from a favourites tree.
constexpr int MaxFavoriteDepth = 32;

} // namespace SIVANO_EXPLORER_NS
