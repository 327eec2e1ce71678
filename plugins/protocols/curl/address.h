#pragma once

#include <QByteArray>
#include <QString>

// What a transfer reads from its address.
namespace CurlAddress {

// The scheme in lower case; empty when there is none.
QString scheme(const QString &url);
// Host and port, the port filled in from the scheme.
QString origin(const QString &url);
// An FTP address as libcurl must get it: its path is a path, so a blank,
// "#", "?" or a byte outside ASCII typed in it is encoded rather than taken
// for a separator; what is encoded already stays as it is.
QByteArray ftpForm(const QString &url);
// The file name an FTP address ends with, as the server knows it; empty
// when it holds a control byte, which must never reach a command line.
QByteArray ftpFileName(const QString &url);

} // namespace CurlAddress
