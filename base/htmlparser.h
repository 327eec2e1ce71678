#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class THtmlElemTag;
class THtmlElements;

// The parser works on bytes: pages arrive in any character set and only
// ASCII markup matters for finding links.

class THtmlElement
{
public:
    explicit THtmlElement(THtmlElemTag *owner) : Owner(owner) {}
    virtual ~THtmlElement() = default;

    THtmlElemTag *Owner;
};

class THtmlElemText : public THtmlElement
{
public:
    THtmlElemText(THtmlElemTag *owner, const QByteArray &text) : THtmlElement(owner), Text(text) {}

    QByteArray Text;
};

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
    QByteArray Value(const QByteArray &name) const;

private:
    std::vector<THtmlElemProperty> m_items;
};

class THtmlElements
{
public:
    explicit THtmlElements(THtmlElemTag *owner) : m_owner(owner) {}

    THtmlElemTag *AddTag(const QByteArray &name);
    THtmlElemText *AddText(const QByteArray &text);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    THtmlElement *Item(int index) const { return m_items[size_t(index)].get(); }
    THtmlElemTag *Owner() const { return m_owner; }

    // Mode 0 HTML, 1 script, 2 style sheet; any other mode does nothing.
    void Parse(const QByteArray &data, int mode);
    void GetLinks(class THtmlLinkCollector &collector) const;

private:
    THtmlElemTag *m_owner;
    std::vector<std::unique_ptr<THtmlElement>> m_items;
};

class THtmlElemTag : public THtmlElement
{
public:
    explicit THtmlElemTag(THtmlElemTag *owner);

    QByteArray Name;  // trimmed, lower case; a closing tag begins with "/"
    THtmlElemProperties Events;      // attributes whose name begins with "on"
    THtmlElemProperties Properties;  // every other attribute
    THtmlElements Children;

    void SetName(const QByteArray &name);
    void AddProperty(const QByteArray &attribute);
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

class THtmlParser
{
public:
    THtmlParser();

    // Pages larger than this are parsed up to this size only.
    static constexpr qint64 MaxParseSize = 32 * 1024 * 1024;

    THtmlElements Elements;
    int Mode = 0;  // 0 HTML, 1 script, 2 style sheet

    void LoadFromStream(QIODevice &stream);
    void LoadFromData(const QByteArray &data);
    bool LoadFromFile(const QString &fileName);
    // Appends the link candidates to list; without keepMailto every
    // "mailto:" entry is removed afterwards.
    void GetLinks(QStringList &list, bool keepMailto) const;
};
