#include "plugins/explorer/explorertexts.h"

#include "contract/shorttext.h"

namespace SIVANO_EXPLORER_NS {

QString formatText(const QString &format, const QStringList &args)
{
    QString out;
    out.reserve(format.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const QChar kind = format.at(i + 1);
        if (kind == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
        } else if (kind == QLatin1Char('s') || kind == QLatin1Char('d')) {
            out += args.value(next++);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QString baseCaption(const QString &caption)
{
    const QLatin1String separator(" - ");
    const qsizetype at = caption.indexOf(separator);
    return at < 0 ? caption : caption.mid(at + separator.size());
}

namespace {

// Matches one character against the set that starts after the "[" at
// mask[at]; end gets the position after the "]". False with end = -1 when
// the set has no "]".
bool matchesSet(QChar c, const QString &mask, qsizetype at, qsizetype *end)
{
    qsizetype i = at + 1;
    bool negate = false;
    if (i < mask.size() && mask.at(i) == QLatin1Char('!')) {
        negate = true;
        ++i;
    }
    bool found = false;
    bool first = true;
    while (i < mask.size() && (first || mask.at(i) != QLatin1Char(']'))) {
        first = false;
        const QChar low = mask.at(i);
        if (i + 2 < mask.size() && mask.at(i + 1) == QLatin1Char('-') && mask.at(i + 2) != QLatin1Char(']')) {
            const QChar high = mask.at(i + 2);
            found = found || (c >= low && c <= high);
            i += 3;
        } else {
            found = found || c == low;
            ++i;
        }
    }
    if (i >= mask.size()) {
        *end = -1;
        return false;
    }
    *end = i + 1;
    return found != negate;
}

} // namespace

bool matchesMask(const QString &name, const QString &mask)
{
    const QString n = name.toLower();
    const QString m = mask.toLower();
    qsizetype i = 0;         // in n
    qsizetype j = 0;         // in m
    qsizetype starJ = -1;    // position after the last "*" seen
    qsizetype starI = 0;     // where the text stood when it was seen
    // Greedy match with one step back to the last "*": linear in practice
    // and never worse than the product of the two lengths.
    while (i < n.size()) {
        bool step = false;
        qsizetype nextJ = j + 1;
        if (j < m.size()) {
            const QChar c = m.at(j);
            if (c == QLatin1Char('*')) {
                starJ = ++j;
                starI = i;
                continue;
            }
            if (c == QLatin1Char('?')) {
                step = true;
            } else if (c == QLatin1Char('[')) {
                qsizetype end = -1;
                const bool in = matchesSet(n.at(i), m, j, &end);
                if (end < 0)
                    step = n.at(i) == c;
                else {
                    step = in;
                    nextJ = end;
                }
            } else {
                step = n.at(i) == c;
            }
        }
        if (step) {
            ++i;
            j = nextJ;
        } else if (starJ >= 0) {
            i = ++starI;
            j = starJ;
        } else {
            return false;
        }
    }
    while (j < m.size() && m.at(j) == QLatin1Char('*'))
        ++j;
    return j == m.size();
}

bool fitsShortText(const QString &address)
{
    return address.toUtf8().size() <= TShortText::MaxBytes;
}

void TExplorerTexts::add(const QString &key, const QString &text)
{
    m_texts[key] = text;
}

QString TExplorerTexts::text(const QString &key) const
{
    const auto it = m_texts.find(key);
    return it == m_texts.end() ? key : it->second;
}

QString readableName(const QString &name)
{
    if (!name.contains(QLatin1Char('%')))
        return name;
    const QByteArray bytes = QByteArray::fromPercentEncoding(name.toUtf8());
    const QString decoded = QString::fromUtf8(bytes);
    // Bytes that are no UTF-8 come back as replacement characters, and go
    // no further when the name did not hold one itself.
    if (decoded.toUtf8() != bytes || decoded.isEmpty() || decoded == QLatin1String(".") || decoded == QLatin1String(".."))
        return name;
    for (const QChar c : decoded) {
        if (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0))
            return name;
    }
    return decoded;
}

QString shownLine(const QString &line, QString *reason)
{
    if (line.startsWith(QLatin1Char('<'))) {
        *reason = line.mid(1);
        return *reason;
    }
    return line.startsWith(QLatin1Char('=')) ? line.mid(1) : line;
}

} // namespace SIVANO_EXPLORER_NS
