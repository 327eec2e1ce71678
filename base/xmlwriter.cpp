#include "base/xmlwriter.h"

#include "base/xmldocument.h"

#include <QIODevice>

namespace {

// Written to the device whenever the buffer holds this much.
constexpr qsizetype BufferSize = 64 * 1024;

// Names come from plug-ins and stored data too; one that is not a valid XML
// name would make the whole file unreadable on the next load, so it is
// written with its offending characters replaced.
QByteArray xmlName(const QString &name)
{
    QByteArray out = name.toUtf8();
    if (out.isEmpty())
        return QByteArrayLiteral("Item");
    for (char &c : out) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == '.' || c == ':' || (static_cast<unsigned char>(c) >= 0x80);
        if (!ok)
            c = '_';
    }
    const char first = out.front();
    if ((first >= '0' && first <= '9') || first == '-' || first == '.')
        out.prepend('_');
    return out;
}

} // namespace

XmlWriter::XmlWriter(QIODevice *device, bool indent) : m_device(device), m_indent(indent)
{
    m_buffer.reserve(BufferSize + 1024);
}

XmlWriter::~XmlWriter() = default;

void XmlWriter::put(char c)
{
    m_buffer.append(c);
}

void XmlWriter::put(const char *data, qsizetype size)
{
    m_buffer.append(data, size);
    flushIfFull();
}

void XmlWriter::flushIfFull()
{
    if (m_buffer.size() >= BufferSize)
        flush();
}

void XmlWriter::flush()
{
    if (!m_buffer.isEmpty() && !m_failed) {
        if (!m_device || m_device->write(m_buffer) != m_buffer.size())
            m_failed = true;
    }
    m_buffer.clear();
}

bool XmlWriter::finish()
{
    if (m_open.empty() && m_newlinePending && m_indent)
        put('\n');
    m_newlinePending = false;
    flush();
    return !m_failed;
}

void XmlWriter::putIndent(qsizetype depth)
{
    for (qsizetype i = 0; i < depth; ++i)
        put("  ", 2);
}

// Text is cut at a NUL, which no XML document can hold. Control characters
// are written as character references, so that they come back as they
// were; in an attribute line ends and tabs too, which a reader would
// otherwise turn into blanks.
void XmlWriter::putEscaped(const QString &text, bool attribute)
{
    m_utf8 = text.toUtf8();
    const char *from = m_utf8.constData();
    const char *const end = from + m_utf8.size();
    for (const char *at = from; at != end; ++at) {
        const unsigned char c = static_cast<unsigned char>(*at);
        const char *entity = nullptr;
        if (c == '&')
            entity = "&amp;";
        else if (c == '<')
            entity = "&lt;";
        else if (c == '>' && !attribute)
            entity = "&gt;";
        else if (c == '"' && attribute)
            entity = "&quot;";
        else if (c >= 32 || (!attribute && (c == '\t' || c == '\n' || c == '\r')))
            continue;
        put(from, at - from);
        from = at + 1;
        if (c == 0)
            return;
        if (entity) {
            put(entity, qsizetype(qstrlen(entity)));
        } else {
            const char reference[] = {'&', '#', char('0' + c / 10), char('0' + c % 10), ';'};
            put(reference, sizeof reference);
        }
    }
    put(from, end - from);
}

void XmlWriter::writeDeclaration()
{
    if (m_newlinePending && m_indent)
        put('\n');
    put(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    m_newlinePending = true;
}

void XmlWriter::beforeChild()
{
    Open &parent = m_open.back();
    if (!parent.tagClosed) {
        put('>');
        parent.tagClosed = true;
    }
    // After the parent's own text the first child follows it directly.
    const bool afterText = parent.hasValue && !parent.hasChildren;
    parent.hasChildren = true;
    if (!afterText && m_indent) {
        put('\n');
        putIndent(qsizetype(m_open.size()));
    }
}

void XmlWriter::startElement(const XmlElement &element)
{
    if (m_open.empty()) {
        if (m_newlinePending && m_indent)
            put('\n');
        m_newlinePending = false;
    } else {
        beforeChild();
    }
    Open open;
    open.name = xmlName(element.name());
    put('<');
    put(open.name);
    for (const auto &attribute : element.attributes()) {
        put(' ');
        put(xmlName(attribute.first));
        put("=\"", 2);
        putEscaped(attribute.second, true);
        put('"');
    }
    if (!element.value().isEmpty()) {
        put('>');
        putEscaped(element.value(), false);
        open.hasValue = true;
        open.tagClosed = true;
    }
    m_open.push_back(std::move(open));
}

void XmlWriter::endElement()
{
    if (m_open.empty())
        return;
    const Open open = std::move(m_open.back());
    m_open.pop_back();
    if (open.hasChildren) {
        if (m_indent) {
            put('\n');
            putIndent(qsizetype(m_open.size()));
        }
        put("</", 2);
        put(open.name);
        put('>');
    } else if (open.hasValue) {
        put("</", 2);
        put(open.name);
        put('>');
    } else if (m_indent) {
        put(" />", 3);
    } else {
        put("/>", 2);
    }
    if (m_open.empty())
        m_newlinePending = true;
}

void XmlWriter::writeElement(const XmlElement &element)
{
    if (m_substitute && m_substitute(element, *this))
        return;
    startElement(element);
    for (int i = 0; i < element.childCount(); ++i)
        writeElement(*element.childAt(i));
    endElement();
}
