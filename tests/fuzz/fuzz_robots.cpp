// A site's robots.txt: its first line is the address the crawler asks
// about, the rest the file as the server sent it. The rules read must come
// back the same from a saved project, the matcher must agree with a plain
// table of matches, and a path must get the same answer however its
// unreserved characters are escaped.
#include "base/xmldocument.h"
#include "core/engine/robotsrules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// "*" is any run, a final "$" ends the path, otherwise the pattern is a
// prefix. A plain table of which pattern prefix matches which path prefix.
bool tableMatch(const QString &pattern, const QString &path)
{
    QString p = pattern;
    const bool anchored = p.endsWith(QLatin1Char('$'));
    if (anchored)
        p.chop(1);
    const qsizetype n = p.size();
    const qsizetype m = path.size();
    // at[i][j]: the first i pattern characters match the first j path ones.
    std::vector<std::vector<bool>> at(size_t(n + 1), std::vector<bool>(size_t(m + 1), false));
    at[0][0] = true;
    for (qsizetype i = 1; i <= n; ++i) {
        const bool star = p.at(i - 1) == QLatin1Char('*');
        for (qsizetype j = 0; j <= m; ++j) {
            if (star)
                at[i][j] = at[i - 1][j] || (j > 0 && at[i][j - 1]);
            else
                at[i][j] = j > 0 && at[i - 1][j - 1] && p.at(i - 1) == path.at(j - 1);
        }
    }
    if (anchored)
        return at[n][m];
    for (qsizetype j = 0; j <= m; ++j) {
        if (at[n][j])
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = bytes.indexOf('\n');
    const QString path = QString::fromUtf8(newline < 0 ? bytes : bytes.left(newline));
    const QByteArray content = newline < 0 ? QByteArray() : bytes.mid(newline + 1);

    const QList<RobotsRule> rules = RobotsRules::Parse(content, QStringLiteral("Sivano"));
    for (const RobotsRule &rule : rules) {
        if (rule.Pattern.isEmpty()
            || !(rule.Pattern.startsWith(QLatin1Char('/')) || rule.Pattern.startsWith(QLatin1Char('*'))))
            abort();
    }

    // The rules live in the project file between runs.
    XmlDocument project(QStringLiteral("Project"));
    XmlElement *host = project.root()->addChild(QStringLiteral("Robots"))->addChild(QStringLiteral("Host"));
    host->setAttribute(QStringLiteral("Value"), QStringLiteral("example.org"));
    RobotsRules::AddToHost(host, rules);
    XmlDocument reloaded;
    if (!reloaded.loadFromData(project.saveToData()))
        abort();
    const XmlElement *robots = reloaded.root()->child(QStringLiteral("Robots"));
    const XmlElement *kept = robots ? robots->child(QStringLiteral("Host")) : nullptr;
    if (!kept)
        abort();
    const QList<RobotsRule> back = RobotsRules::FromHost(kept);
    if (back.size() != rules.size())
        abort();
    for (qsizetype i = 0; i < rules.size(); ++i) {
        if (back[i].Pattern != rules[i].Pattern || back[i].Allow != rules[i].Allow)
            abort();
    }

    const QString address = QStringLiteral("http://example.org") + path;
    const bool allowed = RobotsRules::Allows(rules, address);
    // The same path with its letters and digits escaped, in either case of
    // hex digit, names the same resource and gets the same answer. (A "%"
    // of the path's own could pair with an escape made here.)
    if (path.startsWith(QLatin1Char('/')) && !path.contains(QLatin1Char('%'))) {
        QString escaped;
        bool upper = false;
        for (const QChar c : path) {
            if (c.isLetterOrNumber() && c.unicode() < 0x80) {
                escaped += QString::asprintf(upper ? "%%%02X" : "%%%02x", unsigned(c.unicode()));
                upper = !upper;
            } else {
                escaped += c;
            }
        }
        if (RobotsRules::Allows(rules, QStringLiteral("http://example.org") + escaped) != allowed)
            abort();
    }
    for (const RobotsRule &rule : rules) {
        if (rule.Pattern.size() > 200 || path.size() > 200)
            continue;
        // Only the path itself: no query separator or fragment to cut.
        if (path.contains(QLatin1Char('#')) || !path.startsWith(QLatin1Char('/')))
            continue;
        if (RobotsRules::Matches(rule.Pattern, path) != tableMatch(rule.Pattern, path))
            abort();
    }
    return 0;
}
