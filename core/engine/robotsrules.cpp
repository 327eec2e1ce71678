#include "core/engine/robotsrules.h"

#include "base/xmldocument.h"

#include <algorithm>

namespace {

// The part of an address a rule looks at: its path and query, "/" at least.
QString pathOf(const QString &address)
{
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    const qsizetype hostStart = scheme < 0 ? 0 : scheme + 3;
    qsizetype start = hostStart;
    while (start < address.size() && address.at(start) != QLatin1Char('/') && address.at(start) != QLatin1Char('?'))
        ++start;
    QString path = address.mid(start);
    const qsizetype fragment = path.indexOf(QLatin1Char('#'));
    if (fragment >= 0)
        path.truncate(fragment);
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return path;
}

// The product name a "User-agent" line gives: up to a blank or a "/".
QString productOf(const QString &value)
{
    qsizetype end = 0;
    while (end < value.size() && !value.at(end).isSpace() && value.at(end) != QLatin1Char('/'))
        ++end;
    return value.left(end);
}

bool isUnreserved(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-'
           || c == u'.' || c == u'_' || c == u'~';
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

void appendEscaped(QString &out, uchar byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out += QLatin1Char('%');
    out += QLatin1Char(digits[byte >> 4]);
    out += QLatin1Char(digits[byte & 0xF]);
}

// One spelling for paths that mean the same, as RFC 9309 compares them: an
// escaped unreserved character is the character itself ("%7E" is "~"),
// other escapes have upper-case hex digits, and a character beyond ASCII is
// its UTF-8 bytes escaped. "*" and "$" are never made from an escape, so a
// pattern keeps its meaning.
QString normalised(const QString &text)
{
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char('%') || c.unicode() >= 0x80;
    });
    if (plain)
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c.unicode() >= 0x80) {
            qsizetype end = i + 1;
            while (end < text.size() && text.at(end).unicode() >= 0x80)
                ++end;
            for (const char byte : text.mid(i, end - i).toUtf8())
                appendEscaped(out, uchar(byte));
            i = end;
            continue;
        }
        const int high = c == QLatin1Char('%') && i + 2 < text.size() ? hexValue(text.at(i + 1)) : -1;
        const int low = high >= 0 ? hexValue(text.at(i + 2)) : -1;
        if (low < 0) {
            out += c;
            ++i;
            continue;
        }
        const char16_t decoded = char16_t(high * 16 + low);
        if (isUnreserved(decoded))
            out += QChar(decoded);
        else
            appendEscaped(out, uchar(decoded));
        i += 3;
    }
    return out;
}

struct Group
{
    bool ours = false;
    bool anyone = false;
    QList<RobotsRule> rules;
};

} // namespace

QList<RobotsRule> RobotsRules::Parse(const QByteArray &content, const QString &agent)
{
    QList<Group> groups;
    bool readingAgents = false;
    for (const QByteArray &bytes : content.split('\n')) {
        QString line = QString::fromUtf8(bytes);
        const qsizetype comment = line.indexOf(QLatin1Char('#'));
        if (comment >= 0)
            line.truncate(comment);
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString field = line.left(colon).trimmed().toLower();
        const QString value = line.mid(colon + 1).trimmed();
        if (field == QLatin1String("user-agent")) {
            // Agent lines in a row share the rules after them.
            if (!readingAgents)
                groups.append(Group());
            readingAgents = true;
            const QString product = productOf(value);
            groups.last().anyone = groups.last().anyone || product == QLatin1String("*");
            groups.last().ours = groups.last().ours || product.compare(agent, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (field != QLatin1String("allow") && field != QLatin1String("disallow"))
            continue;
        readingAgents = false;
        // A rule before any agent line belongs to no group; an empty one
        // matches nothing.
        if (groups.isEmpty() || value.isEmpty())
            continue;
        // No address path holds a NUL, so such a rule matches nothing; kept,
        // it would come back from the project file cut at the NUL, matching
        // far more.
        if (value.contains(QChar(0)))
            continue;
        RobotsRule rule;
        rule.Pattern = value.startsWith(QLatin1Char('/')) || value.startsWith(QLatin1Char('*'))
                           ? value
                           : QLatin1Char('/') + value;
        rule.Allow = field == QLatin1String("allow");
        groups.last().rules.append(rule);
    }
    QList<RobotsRule> ours;
    QList<RobotsRule> anyone;
    bool named = false;
    for (const Group &group : std::as_const(groups)) {
        if (group.ours) {
            named = true;
            ours += group.rules;
        } else if (group.anyone) {
            anyone += group.rules;
        }
    }
    return named ? ours : anyone;
}

bool RobotsRules::Allows(const QList<RobotsRule> &rules, const QString &address)
{
    const QString path = normalised(pathOf(address));
    qsizetype longest = -1;
    bool allowed = true;
    for (const RobotsRule &rule : rules) {
        // Rules kept from older runs were stored as the site wrote them.
        const QString pattern = normalised(rule.Pattern);
        const qsizetype length = pattern.size();
        if (length < longest || (length == longest && allowed) || !Matches(pattern, path))
            continue;
        longest = length;
        allowed = rule.Allow;
    }
    return allowed;
}

bool RobotsRules::Matches(const QString &pattern, const QString &path)
{
    QString wanted;
    wanted.reserve(pattern.size() + 1);
    // "**" is "*": a run of them costs no more than one.
    for (const QChar c : pattern) {
        if (c != QLatin1Char('*') || !wanted.endsWith(QLatin1Char('*')))
            wanted += c;
    }
    if (wanted.endsWith(QLatin1Char('$')))
        wanted.chop(1);
    else if (!wanted.endsWith(QLatin1Char('*')))
        wanted += QLatin1Char('*');
    // More characters to match than the path has: no match, and no search
    // whose cost grows with a hostile pattern.
    if (wanted.size() - wanted.count(QLatin1Char('*')) > path.size())
        return false;
    // Wildcard match: on a mismatch, go back to the last "*" and let it take
    // one more character.
    qsizetype p = 0;
    qsizetype s = 0;
    qsizetype star = -1;
    qsizetype starFrom = 0;
    while (s < path.size()) {
        if (p < wanted.size() && wanted.at(p) == QLatin1Char('*')) {
            star = p++;
            starFrom = s;
        } else if (p < wanted.size() && wanted.at(p) == path.at(s)) {
            ++p;
            ++s;
        } else if (star >= 0) {
            p = star + 1;
            s = ++starFrom;
        } else {
            return false;
        }
    }
    while (p < wanted.size() && wanted.at(p) == QLatin1Char('*'))
        ++p;
    return p == wanted.size();
}

QList<RobotsRule> RobotsRules::FromHost(const XmlElement *host)
{
    QList<RobotsRule> rules;
    for (const XmlElement *filter : host->children(QStringLiteral("Filter"))) {
        RobotsRule rule;
        rule.Pattern = filter->attribute(QStringLiteral("Value"));
        rule.Allow = filter->attribute(QStringLiteral("Allow")) == QLatin1String("-1");
        // An empty filter, as older files may hold, blocks nothing.
        if (!rule.Pattern.isEmpty())
            rules.append(rule);
    }
    return rules;
}

void RobotsRules::AddToHost(XmlElement *host, const QList<RobotsRule> &rules)
{
    for (const RobotsRule &rule : rules) {
        XmlElement *filter = host->addChild(QStringLiteral("Filter"));
        filter->setAttribute(QStringLiteral("Value"), rule.Pattern);
        if (rule.Allow)
            filter->setAttribute(QStringLiteral("Allow"), QStringLiteral("-1"));
    }
}
