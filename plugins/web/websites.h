#pragma once

#include "plugins/explorer/favoritesmenu.h"

namespace WebRover {

// The preset public web sites of the Favorites menu: hardware drivers,
// software downloads and wallpapers. None needs a login.
extern const TPresetSite WebSites[];
extern const int WebSiteCount;

} // namespace WebRover
