#pragma once

#include "base/xmlwriter.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;

// One element of a settings or data document: a name, a text value, ordered
// attributes and ordered child elements it owns. Names of children and
// attributes are looked up ignoring letter case, as every stored file of the
// program expects.
class XmlElement
{
public:
    explicit XmlElement(const QString &name = QString(), const QString &value = QString());
    ~XmlElement();

    XmlElement(const XmlElement &) = delete;
    XmlElement &operator=(const XmlElement &) = delete;

    QString name() const { return m_name; }
    void setName(const QString &name);
    QString value() const { return m_value; }
    void setValue(const QString &value) { m_value = value; }

    bool boolValue(bool defaultValue = false) const;
    qint64 intValue(qint64 defaultValue = 0) const;
    void setBoolValue(bool value);
    void setIntValue(qint64 value);

    XmlElement *parent() const { return m_parent; }

    // Attributes keep the order they were first set in.
    const QList<QPair<QString, QString>> &attributes() const { return m_attributes; }
    bool hasAttribute(const QString &name) const;
    QString attribute(const QString &name, const QString &defaultValue = QString()) const;
    bool boolAttribute(const QString &name, bool defaultValue = false) const;
    qint64 intAttribute(const QString &name, qint64 defaultValue = 0) const;
    double doubleAttribute(const QString &name, double defaultValue = 0) const;
    void setAttribute(const QString &name, const QString &value);
    void setBoolAttribute(const QString &name, bool value);
    void setIntAttribute(const QString &name, qint64 value);
    void setDoubleAttribute(const QString &name, double value);
    void removeAttribute(const QString &name);
    void clearAttributes() { m_attributes.clear(); }

    int childCount() const { return int(m_children.size()); }
    XmlElement *childAt(int index) const;
    int indexOf(const XmlElement *child) const;
    // First child with this name, ignoring case; nullptr when there is none.
    XmlElement *child(const QString &name) const;
    // First child with this name, added at the end when missing.
    XmlElement *childOrAdd(const QString &name);
    QList<XmlElement *> children() const;
    QList<XmlElement *> children(const QString &name) const;
    // Changes whenever a child is added, removed or renamed; no two states
    // of any two elements share a value, so a look-up table built from the
    // children stays good while the element and this value are the same.
    quint64 childrenRevision() const { return m_childrenRevision; }

    XmlElement *addChild(const QString &name, const QString &value = QString());
    XmlElement *addChild(std::unique_ptr<XmlElement> child);
    XmlElement *insertChild(int index, std::unique_ptr<XmlElement> child);
    void removeChild(XmlElement *child);
    std::unique_ptr<XmlElement> takeChild(XmlElement *child);
    void clearChildren();

    // Text values of child elements, as projects and start points store them.
    QString childValue(const QString &name, const QString &defaultValue = QString()) const;
    bool childBool(const QString &name, bool defaultValue = false) const;
    qint64 childInt(const QString &name, qint64 defaultValue = 0) const;
    void setChildValue(const QString &name, const QString &value);
    void setChildBool(const QString &name, bool value);
    void setChildInt(const QString &name, qint64 value);

    // A deep copy, without a parent.
    std::unique_ptr<XmlElement> clone() const;
    // Replaces name, value, attributes and children with a deep copy of other.
    void assign(const XmlElement &other);

    // Booleans are stored as "-1" and "0"; reading also accepts any number
    // (0 is false) and "true"/"false" in any case. Other text gives false.
    static QString boolText(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }
    static bool parseBool(const QString &text, bool *ok = nullptr);

private:
    void childrenChanged();

    QString m_name;
    QString m_value;
    QList<QPair<QString, QString>> m_attributes;
    std::vector<std::unique_ptr<XmlElement>> m_children;
    XmlElement *m_parent = nullptr;
    quint64 m_childrenRevision = 0;
};

// A whole document: one root element, read from files or bytes through
// pugixml and written through XmlWriter. A broken input leaves an empty
// root and an error text; it never throws.
class XmlDocument
{
public:
    // Called now and then during a long load with the number of elements read.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    struct SaveOptions
    {
        bool privateFile = false;  // mode 0600: the file may hold passwords
        bool declaration = true;   // <?xml version="1.0" encoding="UTF-8"?>
        bool indent = true;
    };

    explicit XmlDocument(const QString &rootName = QString());
    ~XmlDocument();

    XmlElement *root() const { return m_root.get(); }
    void setRootName(const QString &name) { m_root->setName(name); }
    void clear(const QString &rootName = QString());

    bool loadFromFile(const QString &fileName, const Progress &progress = {});
    bool loadFromData(const QByteArray &data, const Progress &progress = {});
    // substitute may write parts of the tree in its own way (see XmlWriter).
    bool saveToFile(const QString &fileName, const SaveOptions &options,
                    const XmlWriter::Substitute &substitute = {}) const;
    bool saveToFile(const QString &fileName) const { return saveToFile(fileName, SaveOptions()); }
    QByteArray saveToData(const SaveOptions &options) const;
    QByteArray saveToData() const { return saveToData(SaveOptions()); }

    // Text of the last failure, empty after a success.
    QString errorString() const { return m_error; }

    // Files larger than this are refused on load rather than read whole.
    static constexpr qint64 MaxFileSize = qint64(512) * 1024 * 1024;

private:
    bool write(QIODevice *device, const SaveOptions &options, const XmlWriter::Substitute &substitute) const;

    std::unique_ptr<XmlElement> m_root;
    mutable QString m_error;
};
