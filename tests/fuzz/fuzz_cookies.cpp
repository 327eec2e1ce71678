// The cookies servers set during a crawl. Each line is "address<TAB>cookie"
// (a Set-Cookie's "name=value" for a response from that address) or
// "?address" (a request to that address). What a request gets must have
// been set by its own host, must fit in one header line, and must be the
// same after the project was saved and loaded.
#include "core/engine/webcookies.h"

#include <QHash>
#include <QSet>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkSent(const QStringList &sent, const QSet<QString> &setByHost)
{
    for (const QString &cookie : sent) {
        if (cookie.isEmpty() || cookie.toUtf8().size() > WebCookieJar::MaxCookieSize)
            abort();
        // The cookies of a request are joined with "; " into one header.
        for (const QChar c : cookie) {
            if (c == QLatin1Char(';') || c.unicode() < 0x20 || c.unicode() == 0x7F)
                abort();
        }
        if (!setByHost.contains(cookie))
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    WebCookieJar jar;
    QHash<QString, QSet<QString>> setBy;  // host -> every text it set
    QStringList asked;
    for (const QByteArray &line : bytes.split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(QLatin1Char('?'))) {
            const QString url = text.mid(1);
            asked.append(url);
            checkSent(jar.cookiesFor(url), setBy.value(QUrl(url.trimmed()).host().toLower()));
            continue;
        }
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        const QString url = text.left(tab);
        const QString cookie = text.mid(tab + 1);
        if (jar.add(url, cookie))
            setBy[QUrl(url.trimmed()).host().toLower()].insert(cookie.trimmed());
        if (jar.count() > WebCookieJar::MaxCookies)
            abort();
    }

    WebCookieJar reloaded;
    const QStringList stored = jar.toTexts();
    reloaded.fromTexts(stored);
    if (reloaded.toTexts() != stored)
        abort();
    for (const QString &url : std::as_const(asked)) {
        if (reloaded.cookiesFor(url) != jar.cookiesFor(url))
            abort();
    }
    return 0;
}
