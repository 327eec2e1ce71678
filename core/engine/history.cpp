/*
 * Keeps finished downloads as history items and lists of them. An item reads and writes its fields
 * as XML attributes, leaving out values equal to their load defaults. It is filled from a finished
 * download, then scanned by the antivirus command, sorted into a category and, for HTTP, checked
 * for a page saved in place of a binary file. A list owns its items oldest first and finds them
 * through a hash index by case-folded address, filled lazily. Append puts an item on a pending
 * queue, and FindByUrl indexes the pending items before searching. Removing an item unindexes it
 * and parks it in m_removed until a zero-delay timer frees it once the event loop turns. Host
 * callbacks and options come through HistoryHost().
 */
#include "core/engine/history.h"

#include "contract/plugindownload.h"
#include "base/commatext.h"
#include "base/datecodec.h"
#include "base/localclock.h"
#include "core/engine/historycats.h"
#include "core/engine/historyhost.h"
#include "base/htmlparser.h"
#include "base/filesafety.h"
#include "core/options.h"
#include "core/strings.h"
#include "base/utils.h"
#include "base/xmldocument.h"
#include "base/xmlwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace {

// ".zip" for /a/b/file.zip; empty when the name has no extension.
QString extensionOf(const QString &fileName)
{
    // QFileInfo::suffix takes the part after the last dot, so "a.tar.gz" gives ".gz".
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

// Whether ext is one of the comma list's extensions, ignoring case.
bool extensionInList(const QString &ext, const QString &list)
{
    // An empty extension never matches, even against an empty entry in the list.
    if (ext.isEmpty())
        return false;
    const QStringList entries = CommaText::split(list);
    for (const QString &entry : entries) {
        if (entry.trimmed().compare(ext, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString withFinalSlash(const QString &dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

} // namespace

// ---------------------------------------------------------------- item

const QStringList TSHistoryItem::HtmlCheckExtensions = {
    QStringLiteral(".exe"), QStringLiteral(".zip"), QStringLiteral(".jpg"),
    QStringLiteral(".avi"), QStringLiteral(".mp3"), QStringLiteral(".mpg"),
    QStringLiteral(".gif"), QStringLiteral(".rar"), QStringLiteral(".gz"),
};

bool TSHistoryItem::LoadFromXml(const XmlElement *element)
{
    if (!element)
        return false;
    Referer = element->attribute(QStringLiteral("Referer"));
    Filename = element->attribute(QStringLiteral("Filename"));
    // Older files hold the date in the locale's own format; an unreadable
    // one leaves the date unknown and keeps the item.
    Date = DateCodec::fromText(element->attribute(QStringLiteral("Date")), QLocale());
    Size = element->intAttribute(QStringLiteral("Size"), -1);
    Project = element->attribute(QStringLiteral("Project"));
    Url = element->attribute(QStringLiteral("Url"));
    // Status is clamped to 0..255 before narrowing; a missing attribute gives 3, the value
    // SaveToXml leaves out.
    Status = quint8(qBound(qint64(0), element->intAttribute(QStringLiteral("Status"), 3), qint64(255)));
    Cat = qint32(element->intAttribute(QStringLiteral("Cat"), 0));
    LevelIn = qint32(element->intAttribute(QStringLiteral("LevelIn"), 0));
    LevelOut = qint32(element->intAttribute(QStringLiteral("LevelOut"), 0));
    Login = element->attribute(QStringLiteral("Login"));
    Password = TSUtils::Unscramble(element->attribute(QStringLiteral("Password")));
    Duration = qint32(element->intAttribute(QStringLiteral("Duration"), 0));
    Reason = element->attribute(QStringLiteral("Reason"));
    return true;
}

void TSHistoryItem::SaveToXml(XmlElement *element) const
{
    // Empty text and numbers equal to their load defaults are left out; Filename, Date, Size and
    // Url are always written.
    auto setText = [element](const char *name, const QString &value) {
        if (!value.isEmpty())
            element->setAttribute(QLatin1String(name), value);
    };
    auto setNumber = [element](const char *name, qint64 value, qint64 omitted) {
        if (value != omitted)
            element->setIntAttribute(QLatin1String(name), value);
    };
    setText("Referer", Referer);
    element->setAttribute(QStringLiteral("Filename"), Filename);
    element->setAttribute(QStringLiteral("Date"), DateCodec::toText(Date));
    // Size is always written, so an entry's -1 is kept, since -1 is also the load default.
    element->setIntAttribute(QStringLiteral("Size"), Size);
    setText("Project", Project);
    element->setAttribute(QStringLiteral("Url"), Url);
    setNumber("Status", Status, 3);
    setNumber("Cat", Cat, 0);
    setNumber("LevelIn", LevelIn, 0);
    setNumber("LevelOut", LevelOut, 0);
    setText("Login", Login);
    setText("Password", TSUtils::Scramble(Password));
    setNumber("Duration", Duration, 0);
    setText("Reason", Reason);
}

void TSHistoryItem::AssignFromDownload(TPluginDownload *download)
{
    if (!download)
        return;
    THistoryHost &host = HistoryHost();
    Filename = download->FileName.toString();
    Date = LocalClock::now();
    Size = download->Size;
    // The project's name is given only when the download belongs to a project and the host can
    // name it.
    Project = download->Project && host.ProjectName ? host.ProjectName(download->Project) : QString();
    Referer = download->GetValue(QStringLiteral("referer"));
    Login = download->User.toString();
    Password = download->Password.toString();
    Duration = download->GetDuration();
    Url = download->Url;
    // Url has just changed, so a listed, already indexed item is moved to its new index entry.
    urlChanged();
    Status = download->Status;
    // A new outcome: the project that owns the item says why it failed.
    Reason.clear();

    // The scan runs on the download's own path; ApplyCategory may then move the file, and the move
    // goes through SetFilename, which starts the scan again on the new path.
    RunAntivirus();
    ApplyCategory(download->GetValue(QStringLiteral("category")),
                  download->GetValue(QStringLiteral("execute")) == QLatin1String("true"));
    Changed();

    // The page check is only for HTTP downloads and only while the DownHttp Correctness setting is
    // on, which it is by default.
    if (download->Kind == dkHttp
        && host.options().GetSectionBool(QStringLiteral("DownHttp"), QStringLiteral("Correctness"), true)) {
        checkHtmlInsteadOfBinary();
    }
}

void TSHistoryItem::checkHtmlInsteadOfBinary()
{
    THistoryHost &host = HistoryHost();
    // The extension test comes first, so only files with a listed extension are opened and read.
    if (!HtmlCheckExtensions.contains(extensionOf(Filename).toLower()) || !LooksLikeHtml(Filename))
        return;
    const QString question = Strings::fillPlaceholder(Strings::HintDownHtml, u"%name%", GetFileName());
    // The question waits for the user; asked from inside the finishing
    // download's report it would hold that download, and with it its
    // project, until answered. The item may be gone by then: only the file
    // name goes along.
    const QString fileName = Filename;
    auto ask = [question, fileName] {
        THistoryHost &host = HistoryHost();
        if (host.AskWarning && host.AskWarning(question))
            addLinksOfPage(fileName);
    };
    // With a Later hook the question is asked after the current call returns; without one it is
    // asked at once.
    if (host.Later)
        host.Later(std::move(ask));
    else
        ask();
}

void TSHistoryItem::addLinksOfPage(const QString &fileName)
{
    THistoryHost &host = HistoryHost();
    try {
        THtmlParser parser;
        // An unreadable file adds nothing.
        if (!parser.LoadFromFile(fileName))
            return;
        QStringList links;
        parser.GetLinks(links, false);
        QStringList absolute;
        for (const QString &link : std::as_const(links)) {
            const QString lower = link.toLower();
            if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))
                || lower.startsWith(QLatin1String("ftp://"))) {
                absolute << link;
            }
        }
        // The links go to the host as one comma text, and only when there are some and the host
        // takes them.
        if (!absolute.isEmpty() && host.AddUrls)
            host.AddUrls(CommaText::join(absolute));
    } catch (const std::exception &) {
        // The check is a convenience: a page it cannot read is left alone.
    }
}

bool TSHistoryItem::LooksLikeHtml(const QString &fileName)
{
    // Read straight, not through a buffer: only the head is wanted, and a
    // crawl looks into every archive it saves.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray head = file.read(HtmlCheckBytes);
    // Leading tabs, spaces and line breaks are skipped: a head of "\r\n  <html" gives true, while
    // a head of only blanks or an empty file gives false.
    for (char c : head) {
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ')
            continue;
        return c == '<';
    }
    return false;
}

void TSHistoryItem::SetFromFile(const QString &fileName)
{
    Filename = fileName;
    const QFileInfo info(fileName);
    // For a missing file, Date and Size keep their previous values.
    if (info.exists()) {
        Date = info.lastModified();
        Size = info.size();
    }
    Changed();
}

void TSHistoryItem::SetFilename(const QString &fileName)
{
    Filename = fileName;
    Changed();
    RunAntivirus();
}

void TSHistoryItem::SetUrl(const QString &url)
{
    Url = url;
    urlChanged();
    Changed();
}

void TSHistoryItem::urlChanged()
{
    // An item still waiting for its first look-up is read then.
    if (m_list && m_indexed) {
        m_list->unindex(this);
        m_list->index(this);
    }
}

void TSHistoryItem::Changed()
{
    const THistoryHost &host = HistoryHost();
    // Changes are reported only for items with Notify set and only when the host has a callback.
    if (Notify && host.HistoryChanged)
        host.HistoryChanged(this);
}

QStringList TSHistoryItem::AntivirusArguments(const QString &params, const QString &fileName)
{
    // The directory is the file's absolute folder with a final slash, so "%directory%name" joins
    // cleanly.
    const QString directory = withFinalSlash(QFileInfo(fileName).absolutePath());
    // Without short names on this system the "%file8%" form is the path itself.
    const std::pair<QLatin1String, QString> fields[] = {
        {QLatin1String("%file8%"), fileName},
        {QLatin1String("%file%"), fileName},
        {QLatin1String("%directory%"), directory},
    };
    QStringList arguments;
    // The params are split before any replacement, so a value containing spaces stays within its
    // argument.
    for (const QString &argument : QProcess::splitCommand(params)) {
        // One pass, so a path holding a field name is never expanded.
        QString filled;
        int i = 0;
        while (i < argument.size()) {
            bool replaced = false;
            // Example: with fileName "/d/%directory%x", the argument "-s=%FILE%" matches "%file%"
            // ignoring case and becomes "-s=/d/%directory%x". The copied value is skipped, never
            // scanned again.
            if (argument.at(i) == QLatin1Char('%')) {
                for (const auto &[field, value] : fields) {
                    if (QStringView(argument).mid(i).startsWith(field, Qt::CaseInsensitive)) {
                        filled += value;
                        i += field.size();
                        replaced = true;
                        break;
                    }
                }
            }
            if (!replaced)
                filled += argument.at(i++);
        }
        arguments << filled;
    }
    return arguments;
}

void TSHistoryItem::RunAntivirus()
{
    const TOptions &options = HistoryHost().options();
    const QString program = options.GetStr(optAntivirus);
    // Nothing runs when no program is set or the path does not name a file.
    if (program.isEmpty() || !QFileInfo(program).isFile())
        return;
    // Only files whose extension is in the antivirus extension list are scanned; a file without an
    // extension is not.
    if (!extensionInList(extensionOf(Filename), options.GetStr(optAntiExtensions)))
        return;
    // The program is started detached: it is not waited for, and whether it started is not
    // checked.
    QProcess::startDetached(program, AntivirusArguments(options.GetStr(optAntivirusParams), Filename));
}

bool TSHistoryItem::moveInto(const QString &dir)
{
    const QString name = GetFileName();
    // The move needs a real file name and an existing regular file.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || !QFileInfo(Filename).isFile())
        return false;
    // mkpath makes any missing parent folders; if that fails, nothing moves.
    if (!QDir().mkpath(dir))
        return false;
    const QString target = withFinalSlash(dir) + name;
    // A file already at the target path is left where it is and the call returns false.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(Filename).absoluteFilePath())
        return false;
    // Never over an existing file: it may be another download or the user's.
    if (QFileInfo::exists(target) || !QFile::rename(Filename, target))
        return false;
    // SetFilename records the new path, reports the change and scans the moved file.
    SetFilename(target);
    return true;
}

void TSHistoryItem::ApplyCategory(const QString &categoryName, bool open)
{
    const THistoryHost &host = HistoryHost();
    if (host.Categories) {
        for (int i = 0; i < host.Categories->Count(); ++i) {
            TSHistoryCategory *category = host.Categories->GetItem(i);
            // A category without extensions is skipped even when its name matches.
            if (category->Extensions.isEmpty())
                continue;
            // An unnamed download must not match a category without a name.
            const bool byName = !categoryName.isEmpty() && category->Name == categoryName;
            // A category matches by name or by extension; the first one in category order wins,
            // because of the break below.
            if (!byName && !extensionInList(extensionOf(Filename), category->Extensions))
                continue;
            Cat = category->Id;
            const QString dir = category->GetDir();
            // Only single downloads are moved into a category folder; project files stay in the
            // project's tree.
            if (Project.isEmpty() && !dir.isEmpty())
                moveInto(dir);
            // A category marked Auto opens its files even when the download did not ask for it.
            open = open || category->Auto;
            break;
        }
    }
    // Opening on its own never starts a program or a script.
    if (open && QFileInfo(Filename).isFile() && !FileSafety::isExecutableOrScript(Filename))
        host.openDocument(Filename);
    // The change is reported whether or not a category matched.
    Changed();
}

bool TSHistoryItem::Open()
{
    // A file that is gone is still handed on: the windows tell the user.
    if (Filename.isEmpty())
        return false;
    return HistoryHost().openDocument(Filename);
}

bool TSHistoryItem::OpenFolder()
{
    if (Filename.isEmpty())
        return false;
    const QString folder = QFileInfo(Filename).absolutePath();
    return HistoryHost().openDocument(folder);
}

QString TSHistoryItem::GetFileName() const
{
    return QFileInfo(Filename).fileName();
}

qint64 TSHistoryItem::GetSpeed() const
{
    // An item without a size or a duration has a speed of 0, which also avoids dividing by zero.
    // Otherwise the result is whole bytes per second: 1,000,000 bytes over 8 s gives 125000.
    if (Size == 0 || Duration == 0)
        return 0;
    return Size / Duration;
}

// ---------------------------------------------------------------- list

TSHistory::TSHistory()
    : m_guard(std::make_unique<QObject>())
{
}

TSHistory::~TSHistory() = default;

TSHistoryItem *TSHistory::Add()
{
    // Trimmed first, so the new item always stays and a limit of n keeps n.
    if (Limited)
        Trim(HistoryHost().options().HistoryLimit());
    auto item = std::make_unique<TSHistoryItem>();
    item->Notify = Notify;
    append(std::move(item));
    return m_items.back().get();
}

void TSHistory::append(std::unique_ptr<TSHistoryItem> item)
{
    item->m_list = this;
    // The ever-growing m_order is the item's age, which the index uses to keep each address's
    // holders oldest first.
    item->m_order = m_nextOrder++;
    // A new item is only queued, not indexed, because its Url is usually set after Add returns.
    m_pending.push_back(item.get());
    m_items.push_back(std::move(item));
}

void TSHistory::indexPending() const
{
    // Pending items are indexed oldest first, with the address each holds now.
    for (TSHistoryItem *item : m_pending)
        index(item);
    m_pending.clear();
}

size_t TSHistory::urlKey(const QString &url)
{
    // Distinct addresses can share a key, so FindByUrl still compares the text itself.
    return qHash(url.toCaseFolded());
}

void TSHistory::index(TSHistoryItem *item) const
{
    item->m_urlKey = urlKey(item->Url);
    item->m_indexed = true;
    std::vector<TSHistoryItem *> &holders = m_byUrl[item->m_urlKey];
    // The item is inserted after every older holder, so an item indexed again returns to its age
    // place and FindByUrl finds the oldest match first.
    const auto place = std::upper_bound(holders.begin(), holders.end(), item,
                                        [](const TSHistoryItem *a, const TSHistoryItem *b) { return a->m_order < b->m_order; });
    holders.insert(place, item);
}

void TSHistory::unindex(TSHistoryItem *item) const
{
    // A pending item has no index entry; it only leaves the queue.
    if (!item->m_indexed) {
        // Trimming takes the oldest, which is the first still waiting.
        if (!m_pending.empty() && m_pending.front() == item)
            m_pending.pop_front();
        else
            std::erase(m_pending, item);
        return;
    }
    item->m_indexed = false;
    const auto found = m_byUrl.find(item->m_urlKey);
    // Missing key: there is nothing to unindex.
    if (found == m_byUrl.end())
        return;
    std::erase(found.value(), item);
    // A key left without holders is removed, so the hash holds no empty vectors.
    if (found.value().empty())
        m_byUrl.erase(found);
}

void TSHistory::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    const THistoryHost &host = HistoryHost();
    // The host is told while the item is still listed and alive.
    if (host.HistoryItemRemoved)
        host.HistoryItemRemoved(m_items[size_t(index)].get());
    takeOut(index);
}

void TSHistory::Remove(TSHistoryItem *item, bool tell)
{
    if (!item)
        return;
    // The item itself when it is listed; another item holding the same
    // file only when it is not, so that a caller holding the item never
    // keeps one that was taken out in its place.
    const bool listed = item->m_list == this;
    const QString fileName = item->Filename;
    // The search runs from the newest item back, and only the first match is taken out.
    for (int i = Count() - 1; i >= 0; --i) {
        if (listed ? m_items[size_t(i)].get() != item : m_items[size_t(i)]->Filename != fileName)
            continue;
        const THistoryHost &host = HistoryHost();
        if (tell && host.HistoryItemRemoved)
            host.HistoryItemRemoved(m_items[size_t(i)].get());
        takeOut(i);
        return;
    }
}

void TSHistory::takeOut(int index)
{
    TSHistoryItem *item = m_items[size_t(index)].get();
    // Unindexing comes before m_list is cleared, and once it is cleared urlChanged on this item no
    // longer touches the list.
    unindex(item);
    item->m_list = nullptr;
    // The item is parked, not destroyed, so pointers held by callers stay valid until the deferred
    // free.
    m_removed.push_back(std::move(m_items[size_t(index)]));
    m_items.erase(m_items.begin() + index);
    // One timer frees every item taken out before it fires. Without an application no timer is
    // set, and parked items wait for a later free or for the list's destruction.
    if (m_freeScheduled || !QCoreApplication::instance())
        return;
    m_freeScheduled = true;
    // Because m_guard is the context, the timer is dropped if the list is destroyed first, so the
    // lambda never runs on a dead list.
    QTimer::singleShot(0, m_guard.get(), [this] {
        m_freeScheduled = false;
        m_removed.clear();
    });
}

void TSHistory::RemoveCategory(qint32 id)
{
    // Items of a deleted category fall back to "no category".
    for (const auto &item : m_items) {
        if (item->Cat == id)
            item->Cat = 0;
    }
}

TSHistoryItem *TSHistory::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[size_t(index)].get();
}

TSHistoryItem *TSHistory::FindByUrl(const QString &url) const
{
    // Pending items are indexed first, with the addresses they hold now.
    indexPending();
    const size_t key = urlKey(url);
    const auto found = m_byUrl.constFind(key);
    if (found == m_byUrl.cend())
        return nullptr;
    // The holders are copied, because indexing an item again inside the loop changes m_byUrl.
    const std::vector<TSHistoryItem *> holders = found.value();
    for (TSHistoryItem *item : holders) {
        // A holder matches only when its address equals url ignoring case; a shared key alone is
        // not enough.
        if (item->Url.compare(url, Qt::CaseInsensitive) == 0)
            return item;
        // An address written straight into a listed item leaves its entry
        // behind: such an item is indexed again under what it holds now.
        if (urlKey(item->Url) != key) {
            unindex(item);
            index(item);
        }
    }
    return nullptr;
}

void TSHistory::Trim(qint64 limit)
{
    if (limit <= 0)
        return;
    // Delete(0) takes the oldest and tells the host each time: a limit of 2 with 4 items leaves 1,
    // room for the next Add.
    while (!m_items.empty() && Count() >= limit)
        Delete(0);
}

bool TSHistory::LoadFromXml(const XmlElement *element)
{
    // A missing element counts as an empty history and loads successfully.
    if (!element)
        return true;
    try {
        for (const XmlElement *child : element->children()) {
            auto item = std::make_unique<TSHistoryItem>();
            item->Notify = Notify;
            if (item->LoadFromXml(child))
                append(std::move(item));
        }
    } catch (const std::exception &) {
        // On an exception the load reports failure, but the items appended before it stay.
        return false;
    }
    return true;
}

void TSHistory::SaveToXml(XmlElement *element) const
{
    if (!element)
        return;
    saveItems([element](std::unique_ptr<XmlElement> item) { element->addChild(std::move(item)); });
}

void TSHistory::WriteItems(XmlWriter &writer) const
{
    saveItems([&writer](std::unique_ptr<XmlElement> item) { writer.writeElement(*item); });
}

void TSHistory::saveItems(const std::function<void(std::unique_ptr<XmlElement>)> &take) const
{
    const THistoryHost &host = HistoryHost();
    // Progress is shown only with a caption, more than ProgressThreshold items and a host
    // callback.
    const bool progress = !Caption.isEmpty() && Count() > ProgressThreshold && host.SaveProgress;
    for (int i = 0; i < Count(); ++i) {
        auto element = std::make_unique<XmlElement>(QStringLiteral("Item"));
        // Items are written oldest first, the order LoadFromXml appends them in.
        m_items[size_t(i)]->SaveToXml(element.get());
        take(std::move(element));
        if (progress)
            host.SaveProgress(Caption, i + 1, Count());
    }
}

void TSHistory::SaveToOptions(XmlElement *element) const
{
    // With history saving off, the element stays empty.
    if (HistoryHost().options().GetBool(optSaveHistory))
        SaveToXml(element);
}
