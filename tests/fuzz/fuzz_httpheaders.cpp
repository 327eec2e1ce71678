// The header lines of HTTP answers, one line each as libcurl hands them
// over (with their line ends). The cookies they set travel back to the
// server in a request header, through the transfer and then through the
// project's cookie jar: nothing in them may end that header line early.
#include "answerheader.h"
#include "core/engine/webcookies.h"
#include "engine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkHeaderValue(const QString &value)
{
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList cookies;
    WebCookieJar jar;
    const QString page = QStringLiteral("http://example.org/shop/cart.html");
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        end = end < 0 ? bytes.size() : end + 1;
        const CurlAnswerHeader header = CurlAnswerHeader::parse(bytes.mid(from, end - from));
        from = end;
        switch (header.kind) {
        case CurlAnswerHeader::ContentRange:
            if (header.rangeStart < 0 && header.rangeStart != -2)
                abort();
            break;
        case CurlAnswerHeader::SetCookie:
            if (header.cookie.contains(QLatin1Char(';')))
                abort();
            if (CurlAnswerHeader::keepCookie(&cookies, header.cookie))
                jar.add(page, header.cookie);
            break;
        default:
            break;
        }
    }
    if (cookies.size() > kCurlMaxCookies)
        abort();
    for (const QString &cookie : std::as_const(cookies)) {
        if (cookie.isEmpty())
            abort();
    }
    checkHeaderValue(cookies.join(QStringLiteral("; ")));
    checkHeaderValue(jar.cookiesFor(page).join(QStringLiteral("; ")));
    return 0;
}
