#pragma once

#include "plugins/explorer/kitnamespace.h"

#include <QString>
#include <QStringList>

namespace SIVANO_EXPLORER_NS {

// What the favourites and connect dialogs of the FTP and the web explorer
// differ in.
struct TSiteKind
{
    bool HasPort = true;         // FTP logins carry a port
    bool EmptyAddressBeeps = true;  // adding an empty address as a favourite
    QStringList Schemes;         // prefixes dropped from a proposed name
    QString HostPrefix;          // dropped from a proposed name ("ftp.")
    QString DefaultScheme;       // of a host text without one
    QString DefaultAddress;      // of a new favourite

    static const TSiteKind &Ftp();
    static const TSiteKind &Web();

    // A favourite's proposed name: the host of address without the scheme
    // and HostPrefix, cut before its last ".", lowered, the first letter
    // raised ("ftp://ftp.files.local/pub/" gives "Files").
    QString ProposedName(const QString &address) const;
};

} // namespace SIVANO_EXPLORER_NS
