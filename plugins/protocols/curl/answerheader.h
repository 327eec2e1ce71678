#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What one header line of an HTTP answer means to a transfer. The lines are
// the server's, as sent: anything may be in them.
struct CurlAnswerHeader
{
    enum Kind { Other, StatusLine, AcceptRanges, ContentRange, SetCookie };

    Kind kind = Other;
    bool acceptsRanges = false; // AcceptRanges: the server serves byte ranges
    qint64 rangeStart = -1;     // ContentRange: first byte sent; -2 unreadable
    qint64 rangeTotal = -1;     // ContentRange: size of the whole; -1 unknown
    QString cookie;             // SetCookie: "name=value"; empty when refused

    static CurlAnswerHeader parse(const QByteArray &line);

    // Keeps cookie in the cookies a transfer sends back: it replaces one of
    // the same name, and the oldest go past the cap, so a server cannot grow
    // the list. False when the cookie is empty or already kept.
    static bool keepCookie(QStringList *cookies, const QString &cookie);
};
