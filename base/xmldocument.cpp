/*
 * Keeps an XML document as a tree of XmlElement objects, each with a name, a text value, ordered
 * attributes and owned children, where names of attributes and children are matched ignoring
 * letter case. Each change to an element's list of children, or a rename of one of them, gives
 * that element a new revision number from one shared counter. XmlDocument owns the root element;
 * loading parses the bytes with pugixml, refuses files nested too deeply, then copies the parsed
 * nodes into a fresh tree. Saving streams the tree through XmlWriter, and for files through
 * QSaveFile, so the old file is replaced only after a complete write.
 */
#include "base/xmldocument.h"

#include "base/reasons.h"

#include <QBuffer>
#include <QFile>
#include <QFileDevice>
#include <QSaveFile>

#include <pugixml.hpp>

#include <atomic>


namespace {

// Used for every attribute and child lookup, so "Name" and "name" count as the same.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Shared by every element, so that a revision value is never seen twice.
std::atomic<quint64> lastRevision{0};

// Blanks around the number are ignored; text that is not a whole integer gives the default, so "
// 42 " gives 42 and "42x" gives defaultValue.
qint64 parseInt(const QString &text, qint64 defaultValue)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : defaultValue;
}

} // namespace

XmlElement::XmlElement(const QString &name, const QString &value)
    : m_name(name), m_value(value)
{
    // A new element also gets its own revision number, so no two elements ever start with the same
    // one.
    childrenChanged();
}

void XmlElement::childrenChanged()
{
    // fetch_add returns the previous value, so adding 1 makes the first revision 1 and never 0.
    m_childrenRevision = lastRevision.fetch_add(1, std::memory_order_relaxed) + 1;
}

void XmlElement::setName(const QString &name)
{
    m_name = name;
    // The parent's revision changes because its name lookups over the children now give different
    // answers.
    if (m_parent)
        m_parent->childrenChanged();
}

XmlElement::~XmlElement() = default;

// Numbers count as true when not 0 ("2" gives true), "true" and "false" are matched ignoring case;
// any other text gives false with *ok set to false.
bool XmlElement::parseBool(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    if (ok)
        *ok = true;
    bool isNumber = false;
    const qint64 n = t.toLongLong(&isNumber);
    if (isNumber)
        return n != 0;
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (ok)
        *ok = false;
    return false;
}

// Only an empty value gives the default; text such as "yes" gives false.
bool XmlElement::boolValue(bool defaultValue) const
{
    if (m_value.isEmpty())
        return defaultValue;
    return parseBool(m_value);
}

qint64 XmlElement::intValue(qint64 defaultValue) const
{
    return parseInt(m_value, defaultValue);
}

void XmlElement::setBoolValue(bool value)
{
    m_value = boolText(value);
}

void XmlElement::setIntValue(qint64 value)
{
    m_value = QString::number(value);
}

bool XmlElement::hasAttribute(const QString &name) const
{
    for (const auto &a : m_attributes)
        if (sameName(a.first, name))
            return true;
    return false;
}

QString XmlElement::attribute(const QString &name, const QString &defaultValue) const
{
    for (const auto &a : m_attributes)
        if (sameName(a.first, name))
            return a.second;
    return defaultValue;
}

// A missing attribute reads as empty text and so also gives the default.
bool XmlElement::boolAttribute(const QString &name, bool defaultValue) const
{
    const QString text = attribute(name);
    if (text.isEmpty())
        return defaultValue;
    return parseBool(text);
}

// A present but non-numeric attribute also gives the default, via parseInt.
qint64 XmlElement::intAttribute(const QString &name, qint64 defaultValue) const
{
    if (!hasAttribute(name))
        return defaultValue;
    return parseInt(attribute(name), defaultValue);
}

double XmlElement::doubleAttribute(const QString &name, double defaultValue) const
{
    bool ok = false;
    const double v = attribute(name).trimmed().toDouble(&ok);
    return ok ? v : defaultValue;
}

// A name already present, in any letter case, keeps its first spelling and position and only its
// value changes; new names go to the end, so attributes are written in the order first set.
void XmlElement::setAttribute(const QString &name, const QString &value)
{
    for (auto &a : m_attributes) {
        if (sameName(a.first, name)) {
            a.second = value;
            return;
        }
    }
    m_attributes.append({name, value});
}

void XmlElement::setBoolAttribute(const QString &name, bool value)
{
    setAttribute(name, boolText(value));
}

void XmlElement::setIntAttribute(const QString &name, qint64 value)
{
    setAttribute(name, QString::number(value));
}

void XmlElement::setDoubleAttribute(const QString &name, double value)
{
    // Seventeen significant digits let a double be read back as exactly the same value.
    setAttribute(name, QString::number(value, 'g', 17));
}

void XmlElement::removeAttribute(const QString &name)
{
    // Only the first matching entry is removed.
    for (int i = 0; i < m_attributes.size(); ++i) {
        if (sameName(m_attributes.at(i).first, name)) {
            m_attributes.removeAt(i);
            return;
        }
    }
}

XmlElement *XmlElement::childAt(int index) const
{
    // An index out of range gives nullptr rather than failing.
    if (index < 0 || index >= childCount())
        return nullptr;
    return m_children[size_t(index)].get();
}

int XmlElement::indexOf(const XmlElement *child) const
{
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child)
            return int(i);
    return -1;
}

XmlElement *XmlElement::child(const QString &name) const
{
    // With several children of that name, the first one is returned.
    for (const auto &c : m_children)
        if (sameName(c->m_name, name))
            return c.get();
    return nullptr;
}

XmlElement *XmlElement::childOrAdd(const QString &name)
{
    if (XmlElement *c = child(name))
        return c;
    return addChild(name);
}

QList<XmlElement *> XmlElement::children() const
{
    QList<XmlElement *> result;
    result.reserve(childCount());
    for (const auto &c : m_children)
        result.append(c.get());
    return result;
}

QList<XmlElement *> XmlElement::children(const QString &name) const
{
    QList<XmlElement *> result;
    for (const auto &c : m_children)
        if (sameName(c->m_name, name))
            result.append(c.get());
    return result;
}

XmlElement *XmlElement::addChild(const QString &name, const QString &value)
{
    return addChild(std::make_unique<XmlElement>(name, value));
}

XmlElement *XmlElement::addChild(std::unique_ptr<XmlElement> child)
{
    return insertChild(childCount(), std::move(child));
}

// A null child changes nothing and gives nullptr; the index is clamped, so -3 inserts first and 99
// with two children appends as the third.
XmlElement *XmlElement::insertChild(int index, std::unique_ptr<XmlElement> child)
{
    if (!child)
        return nullptr;
    index = qBound(0, index, childCount());
    child->m_parent = this;
    XmlElement *raw = child.get();
    m_children.insert(m_children.begin() + index, std::move(child));
    childrenChanged();
    return raw;
}

void XmlElement::removeChild(XmlElement *child)
{
    // The taken child is dropped here, so it is destroyed and pointers to it become invalid.
    takeChild(child);
}

// Ownership goes back to the caller with the parent link cleared; a pointer that is not a direct
// child gives nullptr and changes nothing.
std::unique_ptr<XmlElement> XmlElement::takeChild(XmlElement *child)
{
    const int i = indexOf(child);
    if (i < 0)
        return nullptr;
    std::unique_ptr<XmlElement> taken = std::move(m_children[size_t(i)]);
    m_children.erase(m_children.begin() + i);
    taken->m_parent = nullptr;
    childrenChanged();
    return taken;
}

void XmlElement::clearChildren()
{
    // Every child is destroyed, so pointers to them become invalid.
    m_children.clear();
    childrenChanged();
}

QString XmlElement::childValue(const QString &name, const QString &defaultValue) const
{
    const XmlElement *c = child(name);
    return c ? c->m_value : defaultValue;
}

// A missing child or a child with an empty value gives the default.
bool XmlElement::childBool(const QString &name, bool defaultValue) const
{
    const XmlElement *c = child(name);
    return c ? c->boolValue(defaultValue) : defaultValue;
}

qint64 XmlElement::childInt(const QString &name, qint64 defaultValue) const
{
    const XmlElement *c = child(name);
    return c ? c->intValue(defaultValue) : defaultValue;
}

// The child is made when missing, so a setter never fails for want of one.
void XmlElement::setChildValue(const QString &name, const QString &value)
{
    childOrAdd(name)->setValue(value);
}

void XmlElement::setChildBool(const QString &name, bool value)
{
    childOrAdd(name)->setBoolValue(value);
}

void XmlElement::setChildInt(const QString &name, qint64 value)
{
    childOrAdd(name)->setIntValue(value);
}

// A deep copy: every copied element gets a fresh revision number and the copy's root has no
// parent.
std::unique_ptr<XmlElement> XmlElement::clone() const
{
    auto copy = std::make_unique<XmlElement>(m_name, m_value);
    copy->m_attributes = m_attributes;
    copy->m_children.reserve(m_children.size());
    for (const auto &c : m_children)
        copy->addChild(c->clone());
    return copy;
}

void XmlElement::assign(const XmlElement &other)
{
    if (&other == this)
        return;
    // Copying first keeps this correct when other is one of this element's own descendants, which
    // replacing m_children would otherwise destroy.
    std::unique_ptr<XmlElement> copy = other.clone();
    m_name = copy->m_name;
    m_value = copy->m_value;
    m_attributes = copy->m_attributes;
    m_children = std::move(copy->m_children);
    for (auto &c : m_children)
        c->m_parent = this;
    childrenChanged();
    // The parent is told too, because the element's name may have changed.
    if (m_parent)
        m_parent->childrenChanged();
}

// ---------------------------------------------------------------------------

namespace {

// done counts elements read so far; total counts only the root's direct element children, so it is
// a rough size and done can pass it.
struct LoadState
{
    qint64 done = 0;
    qint64 total = 0;
    const XmlDocument::Progress *progress = nullptr;
};

// Text and CDATA nodes are joined into the value; comments and processing instructions are
// dropped. Elements are counted after their children, and progress is reported every 1000
// elements.
void readNode(const pugi::xml_node &node, XmlElement *into, LoadState &state)
{
    into->setName(QString::fromUtf8(node.name()));
    for (const pugi::xml_attribute &a : node.attributes())
        into->setAttribute(QString::fromUtf8(a.name()), QString::fromUtf8(a.value()));

    // The value is the concatenated text of the element's own text nodes.
    QString value;
    for (const pugi::xml_node &c : node.children()) {
        switch (c.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata:
            value += QString::fromUtf8(c.value());
            break;
        case pugi::node_element: {
            // The child is added with an empty name and named inside the recursive call, which
            // also bumps this element's revision.
            XmlElement *child = into->addChild(QString());
            readNode(c, child, state);
            break;
        }
        default:
            break;
        }
    }
    into->setValue(value);

    ++state.done;
    if (state.progress && *state.progress && (state.done % 1000) == 0)
        (*state.progress)(state.done, state.total);
}

// Reading and writing our own tree recurse, so a hostile, deeply nested file
// is refused before it is read (the walker itself does not recurse).
constexpr int MaxDepth = 512;

// pugixml's walker reports the root's direct children at depth 0; the walk stops at the first node
// deeper than MaxDepth.
bool tooDeep(const pugi::xml_node &root)
{
    struct Walker : pugi::xml_tree_walker
    {
        bool deep = false;
        bool for_each(pugi::xml_node &) override
        {
            if (depth() > MaxDepth) {
                deep = true;
                return false;
            }
            return true;
        }
    } walker;
    // traverse is not a const member of xml_node, hence the cast; the walker only reads.
    const_cast<pugi::xml_node &>(root).traverse(walker);
    return walker.deep;
}

} // namespace

XmlDocument::XmlDocument(const QString &rootName)
    : m_root(std::make_unique<XmlElement>(rootName))
{
}

XmlDocument::~XmlDocument() = default;

void XmlDocument::clear(const QString &rootName)
{
    // An empty rootName keeps the current root's name.
    m_root = std::make_unique<XmlElement>(rootName.isEmpty() ? m_root->name() : rootName);
}

bool XmlDocument::loadFromFile(const QString &fileName, const Progress &progress)
{
    QFile file(fileName);
    // Every failure leaves an empty document whose root keeps its name.
    if (!file.open(QIODevice::ReadOnly)) {
        clear();
        m_error = Reasons::cannotOpen(fileName, file.errorString());
        return false;
    }
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (file.size() > MaxFileSize) {
        clear();
        m_error = Reasons::tooLarge(fileName);
        return false;
    }
    const bool ok = loadFromData(file.readAll(), progress);
    if (!ok)
        m_error = fileName + QStringLiteral(": ") + m_error;
    return ok;
}

// The tree is reset before parsing, so on any failure only an empty root remains; on success the
// root takes the name of the file's root element.
bool XmlDocument::loadFromData(const QByteArray &data, const Progress &progress)
{
    const QString rootName = m_root->name();
    m_root = std::make_unique<XmlElement>(rootName);
    m_error.clear();

    pugi::xml_document doc;
    // Encoding comes from the BOM or the declaration (ISO-8859-1 included).
    const pugi::xml_parse_result result =
        doc.load_buffer(data.constData(), size_t(data.size()),
                        pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto);
    if (!result) {
        m_error = Reasons::xmlParse(qint64(result.offset), int(result.status), QString::fromUtf8(result.description()));
        return false;
    }
    const pugi::xml_node rootNode = doc.document_element();
    if (!rootNode) {
        m_error = Reasons::xmlNoRoot();
        return false;
    }
    if (tooDeep(rootNode)) {
        m_error = Reasons::xmlTooDeep();
        return false;
    }

    LoadState state;
    state.progress = &progress;
    if (progress) {
        // Only long loads report progress; count the elements once.
        for (const pugi::xml_node &c : rootNode.children())
            if (c.type() == pugi::node_element)
                ++state.total;
    }
    readNode(rootNode, m_root.get(), state);
    if (progress)
        progress(state.done, state.done);
    return true;
}

bool XmlDocument::write(QIODevice *device, const SaveOptions &options, const XmlWriter::Substitute &substitute) const
{
    XmlWriter writer(device, options.indent);
    writer.setSubstitute(substitute);
    if (options.declaration)
        writer.writeDeclaration();
    writer.writeElement(*m_root);
    // Success is what the writer reports after finishing, which covers device errors met during
    // the write.
    return writer.finish();
}

QByteArray XmlDocument::saveToData(const SaveOptions &options) const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Errors are ignored and no substitution is made.
    write(&buffer, options, {});
    return buffer.data();
}

bool XmlDocument::saveToFile(const QString &fileName, const SaveOptions &options,
                             const XmlWriter::Substitute &substitute) const
{
    m_error.clear();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = Reasons::cannotWrite(fileName, file.errorString());
        return false;
    }
    // Permissions are set before anything is written, so the file never holds data with wider
    // access.
    if (options.privateFile)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Written as it is produced: the document is never held as text too.
    if (!write(&file, options, substitute)) {
        m_error = Reasons::cannotWrite(fileName, file.errorString());
        // Cancelling discards the temporary file, so the existing file at fileName stays as it
        // was.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        m_error = Reasons::cannotWrite(fileName, file.errorString());
        return false;
    }
    return true;
}
