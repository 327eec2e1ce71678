#include "base/commatext.h"

namespace {

constexpr QChar Quote = u'"';
constexpr QChar Comma = u',';

// Blanks and control characters separate entries outside quotes.
bool isBlank(QChar c)
{
    return c.unicode() <= u' ';
}

bool needsQuotes(const QString &entry)
{
    for (const QChar c : entry)
        if (isBlank(c) || c == Quote || c == Comma)
            return true;
    return false;
}

QString quoted(const QString &entry)
{
    QString result = entry;
    result.replace(Quote, QStringLiteral("\"\""));
    return Quote + result + Quote;
}

} // namespace

QString CommaText::join(const QStringList &entries)
{
    if (entries.size() == 1 && entries.first().isEmpty())
        return QStringLiteral("\"\"");
    QString result;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            result += Comma;
        const QString &entry = entries.at(i);
        result += needsQuotes(entry) ? quoted(entry) : entry;
    }
    return result;
}

QStringList CommaText::split(const QString &text)
{
    QStringList result;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(text.at(i)))
            ++i;
    };

    skipBlanks();
    while (i < n) {
        QString entry;
        if (text.at(i) == Quote) {
            // Up to the closing quote; a doubled quote stands for one quote,
            // and a missing closing quote takes the rest of the text.
            ++i;
            while (i < n) {
                if (text.at(i) == Quote) {
                    if (i + 1 < n && text.at(i + 1) == Quote) {
                        entry += Quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += text.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && !isBlank(text.at(i)) && text.at(i) != Comma)
                ++i;
            entry = text.mid(start, i - start);
        }
        result.append(entry);
        skipBlanks();
        if (i < n && text.at(i) == Comma) {
            ++i;
            // A comma at the very end still closes an empty last entry.
            if (i == n)
                result.append(QString());
            skipBlanks();
        }
    }
    return result;
}
