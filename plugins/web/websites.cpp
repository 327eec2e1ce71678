/*
 * Lists the preset sites of the Favorites menu, in the order they are given.
 */
#include "websites.h"

#include <iterator>

namespace WebRover {

// Rows with 0 first carry a caption and a null address and head the rows with 1 that follow them,
// up to the next 0 row: five driver sites, seven software sites and four wallpaper sites.
const TPresetSite WebSites[] = {
    {0, "Hardware Drivers", nullptr},
    {1, "AMD", "https://www.amd.com/en/support/download/drivers.html"},
    {1, "Intel", "https://www.intel.com/content/www/us/en/download-center/home.html"},
    {1, "NVIDIA", "https://www.nvidia.com/en-us/drivers/unix/"},
    {1, "Linux firmware", "https://www.kernel.org/pub/linux/kernel/firmware/"},
    {1, "OpenPrinting", "https://www.openprinting.org/download/"},
    {0, "Software Downloads", nullptr},
    {1, "GNU Software", "https://ftp.gnu.org/gnu/"},
    {1, "Apache Software Foundation", "https://downloads.apache.org/"},
    {1, "Debian CD images", "https://cdimage.debian.org/debian-cd/current/"},
    {1, "LibreOffice", "https://download.documentfoundation.org/libreoffice/stable/"},
    {1, "VideoLAN", "https://download.videolan.org/pub/videolan/"},
    {1, "KDE", "https://download.kde.org/stable/"},
    {1, "GNOME", "https://download.gnome.org/sources/"},
    {0, "Wallpapers", nullptr},
    {1, "Wikimedia Commons pictures of the day", "https://commons.wikimedia.org/wiki/Commons:Picture_of_the_day"},
    {1, "GNOME backgrounds", "https://download.gnome.org/sources/gnome-backgrounds/"},
    {1, "KDE wallpapers", "https://download.kde.org/stable/plasma/"},
    {1, "NASA image gallery", "https://www.nasa.gov/images/"},
};

// Taken from the array with std::size, so adding or removing rows needs no other edit; it is 19 as
// the array stands.
const int WebSiteCount = int(std::size(WebSites));

} // namespace WebRover
