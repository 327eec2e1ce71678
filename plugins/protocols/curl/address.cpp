/*
 * Reads parts of a transfer address: the scheme, the host and port, the form libcurl gets for an
 * FTP path, and the file name an FTP address ends with.
 */
#include "address.h"

#include <QUrl>

#include <algorithm>

namespace {

bool isHexDigitChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

QString CurlAddress::scheme(const QString &url)
{
    const int colon = url.indexOf(QLatin1Char(':'));
    return colon > 0 ? url.left(colon).toLower() : QString();
}

QString CurlAddress::origin(const QString &url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("ftp") ? 21 : 80;
    return parsed.host().toLower() + QLatin1Char(':') + QString::number(parsed.port(defaultPort));
}

QByteArray CurlAddress::ftpForm(const QString &url)
{
    const QByteArray raw = url.toUtf8();
    const qsizetype scheme = raw.indexOf("://");
    // Everything up to the first slash after "://" is kept as it is; with no scheme or no path the
    // whole address is returned unchanged.
    const qsizetype path = scheme < 0 ? -1 : raw.indexOf('/', scheme + 3);
    if (path < 0)
        return raw;
    QByteArray out = raw.left(path);
    for (qsizetype i = path; i < raw.size(); ++i) {
        const char c = raw.at(i);
        const bool encoded = c == '%' && i + 2 < raw.size() && isHexDigitChar(raw.at(i + 1)) && isHexDigitChar(raw.at(i + 2));
        if (quint8(c) <= 0x20 || quint8(c) >= 0x7F || c == '#' || c == '?' || (c == '%' && !encoded))
            out += '%' + QByteArray::number(quint8(c), 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    return out;
}

QByteArray CurlAddress::ftpFileName(const QString &url)
{
    const QByteArray path = url.toUtf8();
    // The text after the last slash is percent-decoded; with no slash the whole address is used.
    const QByteArray name = QByteArray::fromPercentEncoding(path.mid(path.lastIndexOf('/') + 1));
    // "a%0Ab" decodes to a line feed and yields an empty name, while "a%20b" gives "a b".
    const bool control = std::any_of(name.cbegin(), name.cend(), [](char c) { return quint8(c) < 0x20 || c == 0x7F; });
    return control ? QByteArray() : name;
}
