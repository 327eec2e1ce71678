#pragma once

#include "contract/records.h"

#include <QHash>
#include <QStringList>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <set>

class TSHistoryItem;
class TSQueue;
class XmlElement;
class XmlWriter;

// An address a project still has to fetch, with what the crawl, the FTP walk
// or the news fetch knows about it.
class TSQueueItem
{
public:
    TSQueueItem() = default;
    virtual ~TSQueueItem() = default;

    QString Referer;         // page the address was found on; empty for start addresses
    QString Url;
    qint32 LevelOut = 0;
    qint32 LevelIn = 0;
    QString Protocol;        // lower-cased scheme, or the whole address when it has no ":"
    TDateTime MinDate = 0;   // the download asks for a newer remote file; 0: none
    QString Extension;       // cached by GetExtension
    bool Binary = false;     // cached by IsBinary
    qint32 Parts = 0;        // parts of a multi-part news post
    qint32 Index = 0;        // this part's number
    QString Subject;         // news subject, the download's name

    // Reads one "Item" element; false when a value cannot be read.
    virtual bool LoadFromXml(const XmlElement *element);
    virtual void SaveToXml(XmlElement *element) const;
    // Queues a finished address again: its address, levels and referer, and
    // its date as the minimum, so only a newer file is fetched. Null changes
    // nothing.
    virtual void Assign(const TSHistoryItem *source);

    // Sets Url and Protocol; use it rather than the fields, so that a queued
    // item is found by its new address.
    void SetUrl(const QString &url);
    // The extension of the address with its dot, or empty.
    QString GetExtension();
    // True when the address does not name a page.
    bool IsBinary();

    static QString ProtocolOf(const QString &url);
    static QString ExtensionOf(const QString &url);

private:
    friend class TSQueue;

    // The queue holding the item and its place there; a copy belongs to no queue.
    struct Membership
    {
        Membership() = default;
        Membership(const Membership &) {}
        Membership &operator=(const Membership &) { return *this; }
        const TSQueue *queue = nullptr;
        qint64 key = 0;
    };

    // Binary holds the answer for the current Extension, whichever of
    // GetExtension and IsBinary ran first.
    bool m_binaryKnown = false;
    Membership m_membership;
};

// The addresses a project still has to fetch, in the order they will be
// taken. Items are owned. Take and Remove look items up through indexes by
// protocol and by address, so very long queues stay cheap; a queued item
// changed through SetUrl is indexed again.
class TSQueue
{
public:
    TSQueue();
    virtual ~TSQueue();

    TSQueue(const TSQueue &) = delete;
    TSQueue &operator=(const TSQueue &) = delete;

    // Caption of the progress window shown while a long queue is saved,
    // through the projects' save-progress service.
    QString Caption;

    // Only a queue longer than this shows progress while it is saved.
    static constexpr int ProgressThreshold = 100;
    // Addresses found on pages stop being queued beyond this many items.
    static constexpr int MaxItems = 1000000;
    // The limit in force; tests lower it.
    int Limit = MaxItems;

    // Appends the items of a "Queue" element in file order; items that cannot
    // be read are dropped. False when the element is missing.
    virtual bool LoadFromXml(const XmlElement *element);
    virtual void SaveToXml(XmlElement *element) const;
    // The "Item" elements SaveToXml adds, written one at a time.
    void WriteItems(XmlWriter &writer) const;

    TSQueueItem *AddNew();
    // Appends, or puts first when the item is binary and BinaryFirst is on.
    // A full queue destroys the item and answers false.
    bool Add(TSQueueItem *item);
    bool Add(std::unique_ptr<TSQueueItem> item) { return Add(item.release()); }
    bool AddFirst(TSQueueItem *item);
    bool AddFirst(std::unique_ptr<TSQueueItem> item) { return AddFirst(item.release()); }
    // The first item of that exact protocol, taken out; null when none.
    std::unique_ptr<TSQueueItem> Take(const QString &protocol);
    // The first item of any of those protocols, taken out; null when none.
    std::unique_ptr<TSQueueItem> Take(const QStringList &protocols);
    // The protocols of the queued items, in no particular order.
    QStringList Protocols() const;
    // Destroys the first item with exactly that address; false when none.
    bool Remove(const QString &url);
    void Clear();
    int Count() const { return m_count; }
    TSQueueItem *GetItem(int index) const;

private:
    using Keys = std::set<qint64>;

    // False, with the item destroyed and the first refusal logged, when full.
    bool admit(TSQueueItem *item);
    void append(TSQueueItem *item);
    void prepend(TSQueueItem *item);
    friend class TSQueueItem;

    void index(qint64 key, TSQueueItem *item) const;
    void unindex(const TSQueueItem *item) const;
    std::unique_ptr<TSQueueItem> takeKey(qint64 key);
    static void unindex(QHash<QString, Keys> &index, const QString &value, qint64 key);
    void trimEnds();
    // Each item's element in turn, with the save progress.
    void saveItems(const std::function<void(std::unique_ptr<XmlElement>)> &take) const;
    void compact() const;

    // Slot i holds the item with key m_firstKey + i; a taken item leaves an
    // empty slot until the next compaction.
    mutable std::deque<std::unique_ptr<TSQueueItem>> m_slots;
    mutable qint64 m_firstKey = 0;
    mutable QHash<QString, Keys> m_byProtocol;
    mutable QHash<QString, Keys> m_byUrl;
    int m_count = 0;
    bool m_fullLogged = false;
};
