#include "core/urlpaste.h"

#include "base/commatext.h"

namespace UrlPaste {

namespace {

bool isAddressLine(const QString &trimmed)
{
    for (const char *scheme : {"http://", "https://", "ftp://"}) {
        if (trimmed.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QString hrefValue(const QString &line)
{
    static const QLatin1String href("href=");
    const qsizetype at = line.indexOf(href, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const QString rest = line.mid(at + href.size());
    if (rest.isEmpty())
        return QString();
    const QChar first = rest.at(0);
    if (first == QLatin1Char('"') || first == QLatin1Char('\'')) {
        // A quoted value ends at the quote it opened with; the other kind
        // of quote may stand inside it or later on the line.
        const qsizetype end = rest.indexOf(first, 1);
        return end < 0 ? QString() : rest.mid(1, end - 1);
    }
    const qsizetype end = rest.indexOf(QLatin1Char('>'));
    return end < 0 ? QString() : rest.left(end);
}

QStringList addresses(const QString &text)
{
    QString bounded = text.left(MaxTextChars);
    if (bounded.size() < text.size()) {
        // The last line may have been cut in the middle: it is dropped.
        const qsizetype lastBreak = bounded.lastIndexOf(QLatin1Char('\n'));
        bounded.truncate(lastBreak < 0 ? 0 : lastBreak);
    }
    QStringList result;
    for (const QStringView line : QStringView(bounded).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed().toString();
        if (isAddressLine(trimmed)) {
            result.append(trimmed);
            continue;
        }
        const QString value = hrefValue(trimmed);
        if (!value.isEmpty() && !result.contains(value, Qt::CaseInsensitive))
            result.append(value);
    }
    return result;
}

QString addUrlsText(const QString &referer, const QStringList &urls)
{
    return QLatin1Char('$') + CommaText::join(QStringList{referer} + urls);
}

} // namespace UrlPaste
