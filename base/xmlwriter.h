#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class QIODevice;
class XmlElement;

// Writes elements to a device as they come, in the layout every saved
// document of the program has: two blanks of indent per level, an empty
// element as "<Name />", a text-only element on one line, or everything on
// one line without indent. Only a small buffer is held, so a document whose
// long lists are written item by item never exists whole in memory.
class XmlWriter
{
public:
    // Asked before each element is written; when it answers true it has
    // written that element (or what stands for it) itself.
    using Substitute = std::function<bool(const XmlElement &element, XmlWriter &writer)>;

    XmlWriter(QIODevice *device, bool indent);
    ~XmlWriter();

    XmlWriter(const XmlWriter &) = delete;
    XmlWriter &operator=(const XmlWriter &) = delete;

    void setSubstitute(Substitute substitute) { m_substitute = std::move(substitute); }

    // <?xml version="1.0" encoding="UTF-8"?>, before the root element.
    void writeDeclaration();
    // The element and everything below it.
    void writeElement(const XmlElement &element);
    // The element's name, attributes and value; its children are the
    // elements written until the matching endElement. Its own children in
    // the tree are not written.
    void startElement(const XmlElement &element);
    void endElement();
    // Ends the document and writes what is buffered; false when the device
    // refused a write.
    bool finish();
    bool failed() const { return m_failed; }

private:
    struct Open
    {
        QByteArray name;
        bool hasValue = false;
        bool hasChildren = false;
        bool tagClosed = false;
    };

    void beforeChild();
    void put(char c);
    void put(const char *data, qsizetype size);
    void put(const QByteArray &bytes) { put(bytes.constData(), bytes.size()); }
    void putIndent(qsizetype depth);
    void putEscaped(const QString &text, bool attribute);
    void flushIfFull();
    void flush();

    QIODevice *m_device;
    bool m_indent;
    bool m_failed = false;
    // A top-level element or the declaration ended: a line end follows.
    bool m_newlinePending = false;
    std::vector<Open> m_open;
    QByteArray m_buffer;
    QByteArray m_utf8;  // reused for each converted text
    Substitute m_substitute;
};
