#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// The parser works on bytes: pages arrive in any character set and only
// ASCII markup matters for finding links.

struct THtmlElemProperty
{
    QByteArray Name;   // trimmed, lower case
    QByteArray Value;  // quotes stripped
};

class THtmlElemProperties
{
public:
    void Add(const QByteArray &name, const QByteArray &value) { m_items.push_back({name, value}); }
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    const THtmlElemProperty &Item(int index) const { return m_items[size_t(index)]; }
    // Value of the first property with this name (compared in lower case).
    QByteArray Value(QByteArrayView name) const;

private:
    std::vector<THtmlElemProperty> m_items;
};

// One tag as the page writes it: its name and attributes.
class THtmlElemTag
{
public:
    QByteArray Name;  // trimmed, lower case; a closing tag begins with "/"
    THtmlElemProperties Events;      // attributes whose name begins with "on"
    THtmlElemProperties Properties;  // every other attribute

    // Reads the tag's name and attributes from its normalised tag text.
    void Parse(const QByteArray &tagText);

private:
    void addProperty(const char *begin, const char *end);
};

// Collects link candidates, each address once whatever its letter case.
class THtmlLinkCollector
{
public:
    explicit THtmlLinkCollector(QStringList &list);

    // The text of a link's bytes: UTF-8 when they are valid UTF-8, else
    // Latin-1. Whoever looks links up in a page's bytes decodes them so.
    static QString DecodeLink(const QByteArray &bytes);

    void AddFoundLink(const QByteArray &candidate);
    void ScanScriptText(const QByteArray &text);
    void ScanStyleText(const QByteArray &text);
    void CheckScriptString(const QByteArray &text);

private:
    QStringList &m_list;
    QSet<QString> m_known;  // lower-cased entries of m_list
};

// Finds the links of a page. The page is read as it is asked for its links,
// in one pass that hands each tag and each script or style text to the
// collector as it comes, without keeping the page's tree of elements.
class THtmlParser
{
public:
    // Pages larger than this are parsed up to this size only.
    static constexpr qint64 MaxParseSize = 32 * 1024 * 1024;

    int Mode = 0;  // 0 HTML, 1 script, 2 style sheet; any other finds nothing

    void LoadFromStream(QIODevice &stream);
    void LoadFromData(const QByteArray &data);
    bool LoadFromFile(const QString &fileName);
    // Appends the link candidates to list; without keepMailto every
    // "mailto:" entry is removed afterwards.
    void GetLinks(QStringList &list, bool keepMailto) const;

private:
    QByteArray m_data;
};
