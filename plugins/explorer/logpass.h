#pragma once

#include "plugins/explorer/kitnamespace.h"

#include <QMetaType>
#include <QString>

namespace SIVANO_EXPLORER_NS {

// The FTP port that counts as "not set".
constexpr qint32 DefaultFtpPort = 21;

// Login data remembered with an address: on a history entry, a favourite or
// a top-level folder node. Host is the address (or the bare host text) the
// data were given for; the web explorer leaves Port at its default.
struct TLogPass
{
    qint32 Port = DefaultFtpPort;
    QString Login;
    QString Password;
    QString Host;

    // Nothing worth remembering: the default port and no login.
    bool IsDefault() const { return Port == DefaultFtpPort && Login.isEmpty() && Password.isEmpty(); }
    bool operator==(const TLogPass &) const = default;
};

// A port read from a settings file or a box: 1 to 65535; anything else,
// missing or not a number, is the default port.
qint32 readPort(const QString &text);

// True when login data given for host may go with address: both name the
// same scheme, host and port. A text without "://" takes defaultScheme
// ("ftp" or "http"); an empty host or an address without a host never
// matches. Only a whole host counts, so "ftp://evil.example/ftp.a.com/"
// does not belong to "ftp.a.com".
bool loginBelongsTo(const QString &address, const QString &host, const QString &defaultScheme);

// The address one folder above address ("ftp://h/a/b/" gives "ftp://h/a/");
// empty at the top of a host or when address names no host.
QString parentAddress(const QString &address);

} // namespace SIVANO_EXPLORER_NS

Q_DECLARE_METATYPE(SIVANO_EXPLORER_NS::TLogPass)
