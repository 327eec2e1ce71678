/*
 * Turns one raw header line of an HTTP answer into a CurlAnswerHeader, picking out status lines,
 * byte-range support, Content-Range figures and Set-Cookie pairs; any other line stays Other.
 * keepCookie then adds an accepted cookie to a transfer's list.
 */
#include "answerheader.h"

#include "engine.h"

#include <algorithm>

CurlAnswerHeader CurlAnswerHeader::parse(const QByteArray &raw)
{
    CurlAnswerHeader header;
    const QByteArray line = raw.trimmed();
    if (line.startsWith("HTTP/")) {
        // A new answer (after a 100 Continue or an authentication round).
        header.kind = StatusLine;
        return header;
    }
    const int colon = line.indexOf(':');
    // -1 means no colon and 0 an empty name; either way the header stays Other.
    if (colon <= 0)
        return header;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "accept-ranges") {
        header.kind = AcceptRanges;
        header.acceptsRanges = value.toLower() == "bytes";
    } else if (name == "content-range") {
        // "bytes START-END/TOTAL"
        header.kind = ContentRange;
        // Without a space, indexOf gives -1 and mid(0) keeps the whole value. For "bytes
        // 100-199/1000", start is 100 and total 1000.
        const QByteArray rangeText = value.mid(value.indexOf(' ') + 1);
        bool ok = false;
        const qint64 start = rangeText.left(rangeText.indexOf('-')).toLongLong(&ok);
        header.rangeStart = ok ? start : -2;
        const qint64 total = rangeText.mid(rangeText.indexOf('/') + 1).toLongLong(&ok);
        header.rangeTotal = ok ? total : -1;
    } else if (name == "set-cookie") {
        header.kind = SetCookie;
        const int semicolon = value.indexOf(';');
        // Only the text before the first ';' is kept, so attributes such as Path never reach the
        // list.
        const QByteArray pair = (semicolon < 0 ? value : value.left(semicolon)).trimmed();
        // An oversized cookie is dropped whole, and so is one with a control
        // character: it goes back in a request header, which a line break
        // would end early.
        const bool control = std::any_of(pair.cbegin(), pair.cend(), [](char c) {
            return quint8(c) < 0x20 || quint8(c) == 0x7F;
        });
        if (pair.size() <= kCurlMaxCookieSize && !control)
            header.cookie = QString::fromUtf8(pair);
    }
    return header;
}

bool CurlAnswerHeader::keepCookie(QStringList *cookies, const QString &cookie)
{
    if (cookie.isEmpty() || cookies->contains(cookie))
        return false;
    const QString name = cookie.section(QLatin1Char('='), 0, 0).trimmed();
    // Kept "a=1" followed by new "a=2" leaves only "a=2", at the end.
    cookies->removeIf([&name](const QString &kept) { return kept.section(QLatin1Char('='), 0, 0).trimmed() == name; });
    cookies->append(cookie);
    // New cookies go on the end, so removeFirst drops the oldest.
    while (cookies->size() > kCurlMaxCookies)
        cookies->removeFirst();
    return true;
}
