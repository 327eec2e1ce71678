#pragma once

#include "plugins/explorer/favoritesmenu.h"

#include <QtGlobal>

namespace FileRover {

// The preset public FTP sites of the Favorites menu: makers' sites, Linux
// distributions and mirrors, and a mirror network by continent. None needs
// a login.
extern const TPresetSite FtpSites[];
extern const int FtpSiteCount;

} // namespace FileRover
