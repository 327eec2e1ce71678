/*
 * Keeps the download queue. Each item holds an address with its levels, referer and date, and the
 * queue owns its items in a deque of slots whose keys are their position plus a moving first key.
 * Two hash indexes map each protocol and each URL to the keys of their items, so Take and Remove
 * find the earliest match without a scan. An item in a queue re-indexes itself when its URL
 * changes. Taking leaves an empty slot, and holes are squeezed out when they outnumber items or
 * when GetItem needs positions.
 */
#include "core/engine/queue.h"

#include "base/datecodec.h"
#include "core/engine/history.h"
#include "core/engine/projectservices.h"
#include "core/options.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "base/xmldocument.h"

#include <cmath>
#include <optional>
#include <utility>

namespace {

// Reads an optional integer attribute; false when it is there but no number.
bool readInt(const XmlElement *element, const QString &name, qint32 &value)
{
    // A missing attribute reads as 0, which matches writeInt leaving zeros out, so a saved item
    // loads back with the same values.
    if (!element->hasAttribute(name)) {
        value = 0;
        return true;
    }
    bool ok = false;
    value = element->attribute(name).trimmed().toInt(&ok);
    return ok;
}

void writeInt(XmlElement *element, const QString &name, qint32 value)
{
    if (value != 0)
        element->setAttribute(name, QString::number(value));
}

void writeText(XmlElement *element, const QString &name, const QString &value)
{
    if (!value.isEmpty())
        element->setAttribute(name, value);
}

bool binaryFirst()
{
    if (Sucker && Sucker->Options)
        return Sucker->Options->GetBool(optBinaryFirst);
    return TOptions::DefaultBool(optBinaryFirst);
}

} // namespace

// --- TSQueueItem -------------------------------------------------------------

QString TSQueueItem::ProtocolOf(const QString &url)
{
    const QString lower = url.toLower();
    const qsizetype colon = lower.indexOf(QLatin1Char(':'));
    return colon < 0 ? lower : lower.left(colon);
}

QString TSQueueItem::ExtensionOf(const QString &url)
{
    QString text = url;
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        text.replace(scheme, 3, QLatin1Char('/'));
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // A port or parameters end the path, so "host:8080" yields the host's ".com".
    for (QChar stop : {QLatin1Char('?'), QLatin1Char(':'), QLatin1Char(';')}) {
        // Stops are tried in this order, not by position: a '?' anywhere wins over an earlier ':'.
        const qsizetype at = text.indexOf(stop);
        if (at >= 0) {
            text.truncate(at);
            break;
        }
    }
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QStringView tail = QStringView(text).mid(dot);
    // A dot with a separator after it lies in an earlier segment, e.g. "http\a.com\dir\page" gives
    // no extension.
    if (tail.contains(QLatin1Char('\\')) || tail.contains(QLatin1Char(':')))
        return QString();
    return tail.toString();
}

void TSQueueItem::SetUrl(const QString &url)
{
    // Url and Protocol are the queue's index keys, so the item is taken out of both indexes under
    // its old values and put back under its new ones with the same key.
    const TSQueue *queue = m_membership.queue;
    if (queue)
        queue->unindex(this);
    Url = url;
    Protocol = ProtocolOf(url);
    Extension.clear();
    // The cached extension and binary flag belong to the old URL.
    m_binaryKnown = false;
    if (queue)
        queue->index(m_membership.key, this);
}

QString TSQueueItem::GetExtension()
{
    if (Extension.isEmpty())
        Extension = ExtensionOf(Url);
    return Extension;
}

bool TSQueueItem::IsBinary()
{
    // An empty extension is looked at again each time, as GetExtension does.
    if (Extension.isEmpty() || !m_binaryKnown) {
        Binary = !TSucker::ExtensionInList(GetExtension(), Strings::PageExtensions);
        // The flag is kept only for a non-empty extension, so an item with none is tested again on
        // the next call.
        m_binaryKnown = !Extension.isEmpty();
    }
    return Binary;
}

bool TSQueueItem::LoadFromXml(const XmlElement *element)
{
    if (!element || !element->hasAttribute(QStringLiteral("Url")))
        return false;
    qint32 minDate = 0;
    // One unreadable number rejects the whole item, and the queue skips it.
    if (!readInt(element, QStringLiteral("LevelIn"), LevelIn) || !readInt(element, QStringLiteral("LevelOut"), LevelOut)
        || !readInt(element, QStringLiteral("MinDate"), minDate) || !readInt(element, QStringLiteral("Parts"), Parts)
        || !readInt(element, QStringLiteral("Index"), Index))
        return false;
    MinDate = minDate;
    Referer = element->attribute(QStringLiteral("Referer"));
    Subject = element->attribute(QStringLiteral("Subject"));
    SetUrl(element->attribute(QStringLiteral("Url")));
    return true;
}

void TSQueueItem::SaveToXml(XmlElement *element) const
{
    writeText(element, QStringLiteral("Referer"), Referer);
    element->setAttribute(QStringLiteral("Url"), Url);
    writeInt(element, QStringLiteral("LevelIn"), LevelIn);
    writeInt(element, QStringLiteral("LevelOut"), LevelOut);
    // MinDate is a day count that may have a fraction; it is saved rounded to whole days, and
    // readInt reads it back as an integer.
    if (MinDate != 0.0)
        element->setAttribute(QStringLiteral("MinDate"), QString::number(std::nearbyint(MinDate), 'f', 0));
    writeText(element, QStringLiteral("Subject"), Subject);
    writeInt(element, QStringLiteral("Parts"), Parts);
    writeInt(element, QStringLiteral("Index"), Index);
}

void TSQueueItem::Assign(const TSHistoryItem *source)
{
    if (!source)
        return;
    SetUrl(source->Url);
    LevelIn = source->LevelIn;
    LevelOut = source->LevelOut;
    Referer = source->Referer;
    MinDate = DateCodec::toDays(source->Date);
}

// --- TSQueue -----------------------------------------------------------------

TSQueue::TSQueue() = default;

TSQueue::~TSQueue() = default;

bool TSQueue::LoadFromXml(const XmlElement *element)
{
    if (!element)
        return false;
    for (const XmlElement *child : element->children()) {
        auto item = std::make_unique<TSQueueItem>();
        // Items that fail to read or would pass the limit are dropped one by one; the load itself
        // still succeeds.
        if (item->LoadFromXml(child) && admit(item.get()))
            append(item.release());
    }
    return true;
}

void TSQueue::SaveToXml(XmlElement *element) const
{
    element->setName(QStringLiteral("Queue"));
    saveItems([element](std::unique_ptr<XmlElement> item) { element->addChild(std::move(item)); });
}

void TSQueue::WriteItems(XmlWriter &writer) const
{
    saveItems([&writer](std::unique_ptr<XmlElement> item) { writer.writeElement(*item); });
}

void TSQueue::saveItems(const std::function<void(std::unique_ptr<XmlElement>)> &take) const
{
    const auto progress = ProjectServices().SaveProgress;
    // Progress is reported only for a queue with a caption and more than ProgressThreshold items.
    const bool showProgress = progress && !Caption.isEmpty() && Count() > ProgressThreshold;
    int done = 0;
    for (const auto &slot : m_slots) {
        // Taken items leave empty slots; they are skipped, so the order saved is the queue's
        // order.
        if (!slot)
            continue;
        auto element = std::make_unique<XmlElement>(QStringLiteral("Item"));
        slot->SaveToXml(element.get());
        take(std::move(element));
        if (showProgress)
            progress(Caption, ++done, Count());
    }
}

TSQueueItem *TSQueue::AddNew()
{
    // AddNew does not go through admit, so it can pass Limit.
    auto *item = new TSQueueItem;
    append(item);
    return item;
}

bool TSQueue::Add(TSQueueItem *item)
{
    if (!item || !admit(item)) {
        // The queue takes ownership even on refusal: a refused item is deleted, and the caller
        // must not use it afterwards.
        delete item;
        return false;
    }
    // With the binary-first option, non-page files go to the front so they are fetched before
    // pages.
    if (item->IsBinary() && binaryFirst())
        prepend(item);
    else
        append(item);
    return true;
}

bool TSQueue::AddFirst(TSQueueItem *item)
{
    if (!item || !admit(item)) {
        delete item;
        return false;
    }
    prepend(item);
    return true;
}

bool TSQueue::admit(TSQueueItem *item)
{
    if (m_count < Limit)
        return true;
    // Only the first refusal is logged until Clear resets the flag, so a long crawl does not fill
    // the log.
    if (!m_fullLogged)
        ProjectServices().log(QStringLiteral("Queue full at %1 items: %2 and later addresses are not queued")
                                  .arg(Limit)
                                  .arg(item->Url));
    m_fullLogged = true;
    return false;
}

void TSQueue::append(TSQueueItem *item)
{
    m_slots.emplace_back(item);
    // The new key is one past the last slot's key, so keys rise from front to back.
    index(m_firstKey + qint64(m_slots.size()) - 1, item);
    ++m_count;
}

void TSQueue::prepend(TSQueueItem *item)
{
    m_slots.emplace_front(item);
    // Prepending lowers the first key, which may go below zero, so keys still rise from front to
    // back.
    --m_firstKey;
    index(m_firstKey, item);
    ++m_count;
}

void TSQueue::index(qint64 key, TSQueueItem *item) const
{
    item->m_membership.queue = this;
    item->m_membership.key = key;
    m_byProtocol[item->Protocol].insert(key);
    m_byUrl[item->Url].insert(key);
}

void TSQueue::unindex(const TSQueueItem *item) const
{
    unindex(m_byProtocol, item->Protocol, item->m_membership.key);
    unindex(m_byUrl, item->Url, item->m_membership.key);
}

void TSQueue::unindex(QHash<QString, Keys> &index, const QString &value, qint64 key)
{
    const auto found = index.find(value);
    if (found == index.end())
        return;
    found->erase(key);
    if (found->empty())
        index.erase(found);
}

std::unique_ptr<TSQueueItem> TSQueue::takeKey(qint64 key)
{
    // The slot is left empty rather than erased, so the keys of the other items keep pointing at
    // their slots.
    std::unique_ptr<TSQueueItem> item = std::move(m_slots[size_t(key - m_firstKey)]);
    unindex(item.get());
    item->m_membership.queue = nullptr;
    --m_count;
    trimEnds();
    // Empty slots in the middle are squeezed out once they outnumber the items.
    if (m_slots.size() > 64 && m_slots.size() > 2 * size_t(m_count))
        compact();
    return item;
}

void TSQueue::trimEnds()
{
    while (!m_slots.empty() && !m_slots.front()) {
        // Each slot dropped from the front advances the first key, so the remaining items keep
        // their keys.
        m_slots.pop_front();
        ++m_firstKey;
    }
    while (!m_slots.empty() && !m_slots.back())
        m_slots.pop_back();
}

void TSQueue::compact() const
{
    std::deque<std::unique_ptr<TSQueueItem>> kept;
    for (auto &slot : m_slots) {
        if (slot)
            kept.push_back(std::move(slot));
    }
    m_slots = std::move(kept);
    // Keys are renumbered from zero and both indexes rebuilt; index also writes each item's new
    // key into its membership.
    m_firstKey = 0;
    m_byProtocol.clear();
    m_byUrl.clear();
    for (size_t i = 0; i < m_slots.size(); ++i)
        index(qint64(i), m_slots[i].get());
}

std::unique_ptr<TSQueueItem> TSQueue::Take(const QString &protocol)
{
    const auto found = m_byProtocol.constFind(protocol);
    if (found == m_byProtocol.constEnd())
        return nullptr;
    // An entry exists only while it has keys, because unindex erases empty ones, so begin() is
    // always valid.
    return takeKey(*found->begin());
}

std::unique_ptr<TSQueueItem> TSQueue::Take(const QStringList &protocols)
{
    // Keys grow with the queue's order: the smallest first key is the
    // earliest item of them all.
    std::optional<qint64> first;
    for (const QString &protocol : protocols) {
        const auto found = m_byProtocol.constFind(protocol);
        if (found != m_byProtocol.constEnd() && (!first || *found->begin() < *first))
            first = *found->begin();
    }
    return first ? takeKey(*first) : nullptr;
}

QStringList TSQueue::Protocols() const
{
    return m_byProtocol.keys();
}

bool TSQueue::Remove(const QString &url)
{
    const auto found = m_byUrl.constFind(url);
    if (found == m_byUrl.constEnd())
        return false;
    // Only the earliest item with this URL is removed; later duplicates stay queued.
    takeKey(*found->begin());
    return true;
}

void TSQueue::Clear()
{
    // Clearing also lets the next overflow be logged again.
    m_fullLogged = false;
    m_slots.clear();
    m_firstKey = 0;
    m_byProtocol.clear();
    m_byUrl.clear();
    m_count = 0;
}

TSQueueItem *TSQueue::GetItem(int index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    // Indexes count live items, so any hole forces a compaction first; this changes keys but not
    // the order.
    if (m_slots.size() != size_t(m_count))
        compact();
    return m_slots[size_t(index)].get();
}
