/*
 * Keeps cookies per host and path for a web project's downloads. add and fromTexts pass candidates
 * to put. put replaces a cookie of the same name, host and path where it stands, or else appends
 * the new one and evicts the oldest when a limit is reached. cookiesFor returns, in stored order,
 * the texts whose host equals the request's and whose path matches. toTexts and fromTexts turn the
 * list into one text per cookie and back, and fromTexts drops the current list first.
 */
#include "core/engine/webcookies.h"

#include <QUrl>

#include <algorithm>

namespace {

// The name is the trimmed text before the first "="; a text without "=" is all name.
QString cookieName(const QString &nameValue)
{
    return nameValue.section(QLatin1Char('='), 0, 0).trimmed();
}

// Whether a cookie text can go into a request's Cookie header, where the
// cookies are joined with "; ": a line break or a ";" in it would add
// headers or cookies of the server's choosing.
bool sendable(const QString &nameValue)
{
    return std::none_of(nameValue.cbegin(), nameValue.cend(), [](QChar c) {
        return c == QLatin1Char(';') || c.unicode() < 0x20 || c.unicode() == 0x7F;
    });
}

QString requestPath(const QUrl &url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    return path.isEmpty() ? QStringLiteral("/") : path;
}

} // namespace

QString WebCookieJar::defaultPath(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return QStringLiteral("/");
    const qsizetype last = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b/c" gives "/a/b"; "/a" has its only slash at 0 and gives "/", as does any path not
    // starting with "/".
    return last <= 0 ? QStringLiteral("/") : path.left(last);
}

bool WebCookieJar::pathMatches(const QString &request, const QString &cookiePath)
{
    if (request == cookiePath)
        return true;
    if (!request.startsWith(cookiePath))
        return false;
    // A shared prefix is not enough: cookie path "/docs" matches "/docs/x" but not "/docsx", while
    // "/docs/" matches by its own trailing slash.
    return cookiePath.endsWith(QLatin1Char('/')) || request.at(cookiePath.size()) == QLatin1Char('/');
}

void WebCookieJar::put(const Cookie &cookie)
{
    // The size is checked here too because fromTexts reaches put without add's checks.
    if (cookie.nameValue.toUtf8().size() > MaxCookieSize)
        return;
    const QString name = cookieName(cookie.nameValue);
    qsizetype sameHost = 0;
    qsizetype oldestOfHost = -1;
    for (qsizetype i = 0; i < m_cookies.size(); ++i) {
        Cookie &kept = m_cookies[i];
        if (kept.host != cookie.host)
            continue;
        // A replaced cookie keeps its place in the list, so replacing it does not make it newer
        // for eviction.
        if (kept.path == cookie.path && cookieName(kept.nameValue) == name) {
            kept.nameValue = cookie.nameValue;
            return;
        }
        if (oldestOfHost < 0)
            oldestOfHost = i;
        ++sameHost;
    }
    // The list is in the order cookies came: the first is the oldest.
    if (sameHost >= MaxCookiesPerHost)
        m_cookies.removeAt(oldestOfHost);
    else if (m_cookies.size() >= MaxCookies)
        m_cookies.removeFirst();
    m_cookies.append(cookie);
}

bool WebCookieJar::add(const QString &url, const QString &nameValue)
{
    const QString text = nameValue.trimmed();
    const QUrl address(url.trimmed());
    // Hosts are lower-cased here and in cookiesFor, so matching ignores case; a host never matches
    // its subdomains.
    const QString host = address.host().toLower();
    if (text.isEmpty() || cookieName(text).isEmpty() || host.isEmpty() || text.toUtf8().size() > MaxCookieSize
        || !sendable(text))
        return false;
    put({text, host, defaultPath(requestPath(address))});
    return true;
}

QStringList WebCookieJar::cookiesFor(const QString &url) const
{
    const QUrl address(url.trimmed());
    const QString host = address.host().toLower();
    QStringList result;
    if (host.isEmpty())
        return result;
    const QString path = requestPath(address);
    for (const Cookie &cookie : m_cookies) {
        // Cookies read back without a host never equal a request's host, so they stay unsent.
        if (cookie.host == host && pathMatches(path, cookie.path))
            result.append(cookie.nameValue);
    }
    return result;
}

QStringList WebCookieJar::toTexts() const
{
    QStringList texts;
    for (const Cookie &cookie : m_cookies) {
        QString text = cookie.nameValue;
        if (!cookie.host.isEmpty())
            text += QStringLiteral("; Host=") + cookie.host + QStringLiteral("; Path=") + cookie.path;
        texts.append(text);
    }
    return texts;
}

void WebCookieJar::fromTexts(const QStringList &texts)
{
    m_cookies.clear();
    for (const QString &text : texts) {
        Cookie cookie;
        // "a=b; Host=Ex.com; Path=/x;y" gives name-value "a=b", host "ex.com" and path "/x;y"; a
        // Host field after Path is not read.
        const QStringList fields = text.split(QLatin1Char(';'));
        cookie.nameValue = fields.value(0).trimmed();
        for (qsizetype i = 1; i < fields.size(); ++i) {
            const QString field = fields.at(i).trimmed();
            const QString key = field.section(QLatin1Char('='), 0, 0).trimmed();
            const QString value = field.section(QLatin1Char('='), 1).trimmed();
            if (key.compare(QLatin1String("Host"), Qt::CaseInsensitive) == 0) {
                cookie.host = value.toLower();
            } else if (key.compare(QLatin1String("Path"), Qt::CaseInsensitive) == 0) {
                // The path comes last and may hold ";" itself: it is the
                // rest of the text, so none of it is read as another host.
                cookie.path = fields.mid(i).join(QLatin1Char(';')).section(QLatin1Char('='), 1).trimmed();
                break;
            }
        }
        // A missing or relative path falls back to "/", which matches every request path of the
        // host.
        if (cookie.path.isEmpty() || !cookie.path.startsWith(QLatin1Char('/')))
            cookie.path = QStringLiteral("/");
        if (!cookie.nameValue.isEmpty() && sendable(cookie.nameValue))
            put(cookie);
    }
}
