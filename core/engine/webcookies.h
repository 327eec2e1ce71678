#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The cookies a web project collects from its downloads, each kept with the
// host and path of the address that set it, so that a download only gets the
// cookies its own address may carry (host-only cookies with the default path
// and the path matching of RFC 6265). A cookie with the same name, host and
// path as a kept one replaces it.
class WebCookieJar
{
public:
    // Limits on what servers can make the jar keep, as RFC 6265 6.1
    // suggests; past them the oldest cookies go.
    static constexpr int MaxCookiesPerHost = 50;
    static constexpr int MaxCookies = 3000;
    static constexpr qsizetype MaxCookieSize = 4096;

    struct Cookie
    {
        QString nameValue;  // "name=value" as the server sent it
        QString host;       // lower-cased; empty when unknown
        QString path;
    };

    // Keeps nameValue as set by a response for url; false when it is empty,
    // larger than MaxCookieSize bytes, holds a ";" or a control character,
    // or url has no host.
    bool add(const QString &url, const QString &nameValue);
    // The "name=value" texts that go with a request for url.
    QStringList cookiesFor(const QString &url) const;
    int count() const { return int(m_cookies.size()); }
    void clear() { m_cookies.clear(); }

    // Stored form of one cookie: "name=value; Host=h; Path=/p". A stored text
    // without a host is kept but never sent.
    QStringList toTexts() const;
    void fromTexts(const QStringList &texts);

    // The default cookie path of a request path (RFC 6265 5.1.4).
    static QString defaultPath(const QString &requestPath);
    static bool pathMatches(const QString &requestPath, const QString &cookiePath);

private:
    void put(const Cookie &cookie);

    QList<Cookie> m_cookies;
};
