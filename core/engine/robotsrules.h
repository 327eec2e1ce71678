#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class XmlElement;

// One rule of a robots.txt group: a path pattern ("*" for any run of
// characters, a final "$" for the end of the path) and whether it allows or
// disallows what it matches.
struct RobotsRule
{
    QString Pattern;
    bool Allow = false;
};

// The robots exclusion rules as crawlers read them today: field names in
// any case, groups by user agent (ours by its product name, else "*"),
// Allow and Disallow lines with "*" and "$" patterns, the longest matching
// pattern deciding and an allow winning a tie. Paths and patterns are
// compared as RFC 9309 has it: "%7E" and "~" are the same, "%2f" and "%2F"
// too, but "%2F" is not "/".
class RobotsRules
{
public:
    // The rules of the groups that apply to agent: those naming it, or the
    // "*" groups when none does.
    static QList<RobotsRule> Parse(const QByteArray &content, const QString &agent);
    // Whether the rules let a crawler fetch address (its path and query).
    static bool Allows(const QList<RobotsRule> &rules, const QString &address);

    // The rules as kept under a project's "Host" element: one "Filter" per
    // rule, "Value" its pattern; an allow rule carries "Allow" "-1". A filter
    // without "Allow" disallows.
    static QList<RobotsRule> FromHost(const XmlElement *host);
    static void AddToHost(XmlElement *host, const QList<RobotsRule> &rules);

    // Whether pattern matches the start of path (all of it with a final "$").
    static bool Matches(const QString &pattern, const QString &path);
};
