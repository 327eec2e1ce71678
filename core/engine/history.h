#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class TSHistory;
class TPluginDownload;
class XmlElement;
class XmlWriter;

// One finished download as the history keeps it.
class TSHistoryItem
{
public:
    TSHistoryItem() = default;
    virtual ~TSHistoryItem() = default;

    TSHistoryItem(const TSHistoryItem &) = delete;
    TSHistoryItem &operator=(const TSHistoryItem &) = delete;

    qint64 Size = 0;           // bytes; -1 when a file entry has none
    // Once the item is in a list, change it through SetUrl (or the loading
    // and assigning operations): the list finds items by it.
    QString Url;
    QString Project;           // empty for single downloads
    QString Filename;          // full local path
    QDateTime Date;            // invalid when unknown
    void *Node = nullptr;      // the main window's tree node; not saved
    QString Referer;
    quint8 Status = 0;         // final download status: 3 done, 4 refused, 5 failed
    bool Notify = false;       // report changes to the controller
    qint32 Cat = 0;            // category Id; 0 = none
    qint32 LevelIn = 0;
    qint32 LevelOut = 0;
    qint32 Duration = 0;       // seconds, as the download reports it
    QString Login;
    QString Password;          // clear in memory, scrambled in files
    QString Reason;            // why a failed project download failed; empty otherwise

    virtual bool LoadFromXml(const XmlElement *element);
    virtual void SaveToXml(XmlElement *element) const;

    // Fills the item from a finished download, runs the antivirus command,
    // sorts the file into its category and, for an HTTP download that
    // turns out to be a page, offers to look for the real link in it.
    void AssignFromDownload(TPluginDownload *download);
    void SetFromFile(const QString &fileName);
    void SetFilename(const QString &fileName);
    void SetUrl(const QString &url);
    void Changed();
    void RunAntivirus();
    void ApplyCategory(const QString &categoryName, bool open);
    bool Open();
    bool OpenFolder();
    QString GetFileName() const;
    qint64 GetSpeed() const;

    // The antivirus program's arguments: params split first, then
    // "%file8%", "%file%" and "%directory%" replaced in each argument
    // (ignoring case), so a file name never adds or splits arguments.
    static QStringList AntivirusArguments(const QString &params, const QString &fileName);
    // Whether the file starts, after blanks, with "<": a page saved where a
    // binary file was expected.
    static bool LooksLikeHtml(const QString &fileName);

    // The file is looked into for these extensions only, and this much of
    // it is read for the check.
    static const QStringList HtmlCheckExtensions;
    static constexpr qint64 HtmlCheckBytes = 2049;

private:
    friend class TSHistory;

    void checkHtmlInsteadOfBinary();
    // Hands the absolute links of the saved page to the add-URLs step.
    static void addLinksOfPage(const QString &fileName);
    bool moveInto(const QString &dir);
    // Tells the list holding the item that Url changed.
    void urlChanged();

    TSHistory *m_list = nullptr;  // the list holding the item, if any
    quint64 m_order = 0;          // its place in that list's age order
    size_t m_urlKey = 0;          // the key it is indexed under
    bool m_indexed = false;
};

// A list of history items, oldest first: the global history and each
// project's own. Items still listed are destroyed with the list; an item
// taken out is destroyed later, once the event loop turns, so callers and
// views holding it at that moment stay safe. FindByUrl goes through an
// index by address, so that a crawl that looks up every finished file does
// not scan the whole list each time; items are indexed by the address they
// hold at the first look-up after they were added.
class TSHistory
{
public:
    TSHistory();
    virtual ~TSHistory();

    TSHistory(const TSHistory &) = delete;
    TSHistory &operator=(const TSHistory &) = delete;

    bool Limited = true;   // trim to LimitHistory before every addition
    bool Notify = true;    // copied into every item made or loaded
    QString Caption;       // caption of the save progress window

    TSHistoryItem *Add();
    void Delete(int index);
    void Remove(TSHistoryItem *item, bool tell);
    void RemoveCategory(qint32 id);
    int Count() const { return int(m_items.size()); }
    TSHistoryItem *GetItem(int index) const;
    TSHistoryItem *FindByUrl(const QString &url) const;
    bool Exists(const QString &url) const { return FindByUrl(url) != nullptr; }
    // Deletes the oldest items while the count is at least limit; a limit
    // of 0 or below means no limit.
    void Trim(qint64 limit);

    virtual bool LoadFromXml(const XmlElement *element);
    virtual void SaveToXml(XmlElement *element) const;
    // The "Item" elements SaveToXml adds, written one at a time.
    void WriteItems(XmlWriter &writer) const;
    // The global history's element of the settings document: filled only
    // when the setting SaveHistory is on, else left empty.
    void SaveToOptions(XmlElement *element) const;

    // Below this many items a save shows no progress window.
    static constexpr int ProgressThreshold = 100;

private:
    friend class TSHistoryItem;

    void takeOut(int index);
    // Each item's element in turn, with the save progress.
    void saveItems(const std::function<void(std::unique_ptr<XmlElement>)> &take) const;
    void append(std::unique_ptr<TSHistoryItem> item);
    void indexPending() const;
    void index(TSHistoryItem *item) const;
    void unindex(TSHistoryItem *item) const;

    // Oldest first; a deque, so that trimming a full list takes the oldest
    // off the front without moving the rest.
    std::deque<std::unique_ptr<TSHistoryItem>> m_items;
    // Hash of the case-folded address -> the items holding it, oldest
    // first (the address itself is not kept twice).
    static size_t urlKey(const QString &url);
    mutable QHash<size_t, std::vector<TSHistoryItem *>> m_byUrl;
    // Items added since the last look-up, oldest first: their address may
    // still be set.
    mutable std::deque<TSHistoryItem *> m_pending;
    quint64 m_nextOrder = 0;
    std::vector<std::unique_ptr<TSHistoryItem>> m_removed;
    std::unique_ptr<QObject> m_guard;  // context of the deferred free
    bool m_freeScheduled = false;
};
