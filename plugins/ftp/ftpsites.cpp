/*
 * Defines the preset site table and its size for the Favorites menu. Each entry holds a nesting
 * level, a caption and an address. A row with no address is followed by rows one level deeper, as
 * the continents under "GNU Mirrors" and their mirrors show.
 */
#include "ftpsites.h"

#include <iterator>

namespace FileRover {

// Every address ends in "/", the folder form that ListDirectory would otherwise append.
const TPresetSite FtpSites[] = {
    {0, "Software and Hardware", nullptr},
    {1, "GNU Project", "ftp://ftp.gnu.org/gnu/"},
    {1, "FreeBSD", "ftp://ftp.freebsd.org/pub/FreeBSD/"},
    {1, "NetBSD", "ftp://ftp.netbsd.org/pub/NetBSD/"},
    {1, "OpenBSD", "ftp://ftp.openbsd.org/pub/OpenBSD/"},
    {1, "X.Org", "ftp://ftp.x.org/pub/"},
    {1, "Internet Systems Consortium", "ftp://ftp.isc.org/isc/"},
    {1, "Supermicro", "ftp://ftp.supermicro.com/"},
    {1, "Zyxel", "ftp://ftp.zyxel.com/"},
    {0, "Linux", nullptr},
    {1, "Debian", "ftp://ftp.debian.org/debian/"},
    {1, "Slackware", "ftp://ftp.slackware.com/pub/slackware/"},
    {1, "Arch Linux (FAU)", "ftp://ftp.fau.de/archlinux/"},
    {1, "Fedora (FAU)", "ftp://ftp.fau.de/fedora/"},
    {1, "Gentoo (FAU)", "ftp://ftp.fau.de/gentoo/"},
    {1, "openSUSE (FAU)", "ftp://ftp.fau.de/opensuse/"},
    {1, "Ubuntu (FAU)", "ftp://ftp.fau.de/ubuntu/"},
    {1, "HEAnet mirrors", "ftp://ftp.heanet.ie/pub/"},
    {1, "SWITCH mirrors", "ftp://mirror.switch.ch/mirror/"},
    {0, "GNU Mirrors", nullptr},
    {1, "Africa", nullptr},
    {2, "South Africa (UFS)", "ftp://mirror.ufs.ac.za/gnu/"},
    {1, "Asia", nullptr},
    {2, "Japan (JAIST)", "ftp://ftp.jaist.ac.jp/pub/GNU/"},
    {2, "Korea (KAIST)", "ftp://ftp.kaist.ac.kr/gnu/"},
    {1, "Europe", nullptr},
    {2, "Finland (FUNET)", "ftp://ftp.funet.fi/pub/gnu/prep/"},
    {2, "Germany (FAU)", "ftp://ftp.fau.de/gnu/"},
    {2, "Ireland (HEAnet)", "ftp://ftp.heanet.ie/mirrors/gnu/"},
    {2, "Switzerland (SWITCH)", "ftp://mirror.switch.ch/mirror/gnu/"},
    {1, "North America", nullptr},
    {2, "Canada (Waterloo)", "ftp://mirror.csclub.uwaterloo.ca/gnu/"},
    {2, "United States (kernel.org)", "ftp://mirrors.kernel.org/gnu/"},
    {1, "Oceania", nullptr},
    {2, "Australia (AARNet)", "ftp://mirror.aarnet.edu.au/pub/gnu/"},
};

// The count is taken here with std::size, where the array's length is known; the header declares
// FtpSites without a bound, so other files cannot size it.
const int FtpSiteCount = int(std::size(FtpSites));

} // namespace FileRover
