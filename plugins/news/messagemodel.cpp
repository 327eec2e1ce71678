/*
 * Builds the open group's message tree from headers. AddHeader turns each header into a part and
 * joins parts with the same key and total into one TMsgsData through m_joins. placeMessage then
 * hangs the message under the message it answers (found through m_threads), under a similar title
 * row, or at the root. Rows are TMsgRow objects owned by their parents, and every model index
 * carries its row pointer as the internal pointer. Filtering and purging rework the tree inside
 * one model reset: rows are first nulled in place, then dropEmptyTitles and compact remove the
 * slots and renumber them, while BeginUpdate and EndUpdate bracket bulk loads so that per-row
 * signals are skipped.
 */
#include "messagemodel.h"

#include "plugins/explorer/explorertexts.h"

#include <QColor>
#include <QLocale>

#include <algorithm>
#include <limits>

namespace NewsRover {

const QColor TMessageModel::IncompleteColour(255, 192, 192);
const QColor TMessageModel::DownloadedColour(192, 192, 255);
const QColor TMessageModel::NewColour(192, 255, 192);

namespace {

// Above this many parts a message looks its parts up by number through a
// hash: a post of many thousand parts must not cost a scan per part.
constexpr qsizetype PartIndexThreshold = 32;

// Only the ASCII digits 0 to 9 make a counter, unlike QChar::isDigit, which also accepts digits of
// other scripts; toInt below therefore only sees digits and slashes.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// One pass over subject for "(n/m)" counters; see ParseParts.
void scanCounters(QString &subject, qint32 &part, qint32 &total)
{
    part = 0;
    total = 0;
    qsizetype i = 0;
    while ((i = subject.indexOf(QLatin1Char('('), i)) >= 0) {
        qsizetype end = i + 1;
        while (end < subject.size() && (isAsciiDigit(subject.at(end)) || subject.at(end) == QLatin1Char('/')))
            ++end;
        // The digit run must end at a closing parenthesis, but a run that reaches the end of the
        // subject unclosed is still taken, so "pic (2/5" gives part 2 of 5; any other character
        // moves the scan one past this '('.
        if (end < subject.size() && subject.at(end) != QLatin1Char(')')) {
            ++i;
            continue;
        }
        const QStringView run = QStringView(subject).mid(i + 1, end - i - 1);
        const qsizetype slash = run.indexOf(QLatin1Char('/'));
        if (slash >= 0) {
            // Numbers that do not fit 32 bits make no counter.
            bool partOk = false;
            bool totalOk = false;
            // A run without a slash, with a second slash such as "1/2/3", or with an empty side
            // such as "/5" fails toInt here and is skipped.
            const qint32 p = run.left(slash).toInt(&partOk);
            const qint32 t = run.mid(slash + 1).toInt(&totalOk);
            if (partOk && totalOk) {
                // Each later valid counter overwrites these, so "a (1/3) b (2/5)" ends as part 2
                // of 5 with the key "a  b ".
                part = p;
                total = t;
                // The counter goes with its parentheses; the blanks round it
                // stay, and the scan goes on where it stood.
                subject.remove(i, qMin(end + 1, subject.size()) - i);
                continue;
            }
        }
        ++i;
    }
}

// Runs of two blanks made one, then trimmed.
QString cleanReferences(QString text)
{
    // One replace pass works on non-overlapping pairs and turns three blanks into two, hence the
    // loop: "<a>   <b>" ends as "<a> <b>".
    while (text.contains(QLatin1String("  ")))
        text.replace(QLatin1String("  "), QLatin1String(" "));
    return text.trimmed();
}

// The fewest agreeing positions that make more than half of length, in
// whole percent.
qsizetype neededCount(qsizetype length)
{
    // Integer ceiling of 51 percent: length 8 gives (408 + 99) / 100 = 5, and length 20 gives 11.
    return (51 * length + 99) / 100;
}

QString joinKey(const QString &key, qint32 total)
{
    // The total leads and a tab separates it from the key, so the same key with totals 5 and 6
    // joins two different messages.
    return QString::number(total) + QLatin1Char('\t') + key;
}

qint64 millis(const QDateTime &date)
{
    // Invalid dates become 0, the value TMsgData and TMsgsData treat as an unknown date.
    return date.isValid() ? date.toMSecsSinceEpoch() : 0;
}

} // namespace

// --- TMsgsData ----------------------------------------------------------------

qsizetype TMsgsData::findPart(qint32 number)
{
    // Small posts scan linearly and never build the hash; it is made lazily on the first lookup
    // above the threshold and maps each part number to its position in Parts.
    if (Parts.size() <= PartIndexThreshold) {
        for (qsizetype i = 0; i < Parts.size(); ++i) {
            if (Parts.at(i).Part == number)
                return i;
        }
        return -1;
    }
    if (!m_partIndex) {
        m_partIndex = std::make_unique<QHash<qint32, qsizetype>>();
        for (qsizetype i = 0; i < Parts.size(); ++i)
            m_partIndex->insert(Parts.at(i).Part, i);
    }
    return m_partIndex->value(number, -1);
}

bool TMsgsData::AddPart(const TMsgData &part)
{
    // A part numbered 0 (no counter) is refused once the message holds two or more parts; with
    // fewer it is looked up like any number, so an unnumbered header replaces an earlier
    // unnumbered one only by being larger.
    if (part.Part <= 0 && Parts.size() > 1)
        return false;
    const qsizetype present = findPart(part.Part);
    if (present >= 0) {
        const TMsgData &old = Parts.at(present);
        // A duplicate wins only when strictly larger, so a copy of equal size, such as the same
        // header seen again, changes nothing and returns false.
        if (old.Size >= part.Size)
            return false;
        Size -= old.Size;
        Lines -= old.Lines;
        Parts.removeAt(present);
        m_partIndex.reset();  // positions moved
    }
    Parts.append(part);
    // After a removal the index is gone and the next findPart rebuilds it; otherwise the new last
    // position is added so the hash stays in step with Parts.
    if (m_partIndex)
        m_partIndex->insert(part.Part, Parts.size() - 1);
    count(part);
    return true;
}

void TMsgsData::count(const TMsgData &part)
{
    Size += part.Size;
    Lines += part.Lines;
    // Date keeps the earliest known date, and parts dated 0 never lower it.
    if (part.Date != 0 && (Date == 0 || Date > part.Date))
        Date = part.Date;
    if (TimeToLive == 0 || TimeToLive > part.TimeToLive)
        TimeToLive = part.TimeToLive;
}

void TMsgsData::Recount()
{
    // The index is dropped because callers such as PurgeBelow edit Parts directly, which shifts
    // the positions the hash would still point to.
    m_partIndex.reset();
    Size = 0;
    Lines = 0;
    Date = 0;
    TimeToLive = 0;
    for (const TMsgData &part : std::as_const(Parts))
        count(part);
}

// --- TMessageModel ------------------------------------------------------------

TMessageModel::TMessageModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_captions(this, {QStringLiteral("Message"), QStringLiteral("Parts"), QStringLiteral("Date"), QStringLiteral("Size"),
                        QStringLiteral("Author"), QStringLiteral("Lines"), QStringLiteral("Time to live")})
{
}

TMessageModel::~TMessageModel()
{
    // The tree is taken apart here, so m_root's own destructor later finds no children left.
    destroyRows();
}

// Reply chains can nest rows deeper than the stack could unwind them one
// destructor inside the other: rows are taken apart from a work list.
void TMessageModel::destroyRows()
{
    // Each row's children move to the work list before the row is destroyed, so every unique_ptr
    // dies with an empty Children vector and no destructor recurses.
    std::vector<std::unique_ptr<TMsgRow>> work = std::move(m_root.Children);
    // A moved-from vector is only left valid, not guaranteed empty; clear leaves the root empty
    // for reuse by ClearMessages.
    m_root.Children.clear();
    while (!work.empty()) {
        std::unique_ptr<TMsgRow> row = std::move(work.back());
        work.pop_back();
        if (!row)
            continue;
        for (auto &child : row->Children)
            work.push_back(std::move(child));
        row->Children.clear();
    }
}

template<typename F>
void TMessageModel::forEachRow(F &&f)
{
    std::vector<TMsgRow *> work{&m_root};
    while (!work.empty()) {
        TMsgRow *row = work.back();
        work.pop_back();
        f(row);
        // Children are pushed in reverse so the first child is popped first, giving a pre-order
        // walk in display order, which CheckedMessages returns as tree order.
        for (auto it = row->Children.rbegin(); it != row->Children.rend(); ++it) {
            if (*it)
                work.push_back(it->get());
        }
    }
}

QDateTime TMessageModel::OldestDate() const
{
    // 0 means no header date has been seen, which gives an invalid QDateTime.
    return m_oldest ? QDateTime::fromMSecsSinceEpoch(m_oldest) : QDateTime();
}

void TMessageModel::SetOldestDate(const QDateTime &date)
{
    m_oldest = millis(date);
}

void TMessageModel::ClearMessages()
{
    beginResetModel();
    destroyRows();
    m_rowCount = 0;
    // Messages are freed only after destroyRows, since rows hold raw pointers to them; Spool,
    // HighestIndex and m_oldest are left as they are.
    Messages.clear();
    Titles.clear();
    TotalSize = 0;
    m_joins.clear();
    m_threads.clear();
    m_titlesByLength.clear();
    m_authors.clear();
    endResetModel();
    emit countsChanged();
}

void TMessageModel::BeginUpdate()
{
    // Only the outermost BeginUpdate starts the reset, and nested calls just count; m_resetting
    // then tells AddHeader, placeMessage and similarTitle to skip their per-row signals.
    if (m_updates++ > 0)
        return;
    beginResetModel();
    m_resetting = true;
}

void TMessageModel::EndUpdate()
{
    // An EndUpdate at depth 0 is ignored; only the call that brings the depth back to 0 ends the
    // reset and reports the counts once.
    if (m_updates == 0 || --m_updates > 0)
        return;
    m_resetting = false;
    endResetModel();
    emit countsChanged();
}

void TMessageModel::ParseParts(const QString &subject, QString &key, qint32 &part, qint32 &total)
{
    key = subject;
    scanCounters(key, part, total);
    // Brackets are tried only when no part was found, and the swap stays in the key even if no
    // counter turns up, so "[abc] name" keys as "(abc) name", while "pic [2/4]" keys as "pic "
    // with part 2 of 4. A "(0/4)" counter also leaves part 0, so with brackets present the second
    // pass resets its total too.
    if (part == 0 && key.contains(QLatin1Char('[')) && key.contains(QLatin1Char(']'))) {
        key.replace(QLatin1Char('['), QLatin1Char('('));
        key.replace(QLatin1Char(']'), QLatin1Char(')'));
        scanCounters(key, part, total);
    }
    // With no counter the total is 0; raising it to 1 makes such a post a single-part message.
    total = qMax(total, 1);
}

bool TMessageModel::IsSimilarTitle(QString &a, const QString &b)
{
    const qsizetype la = a.size();
    const qsizetype lb = b.size();
    // Keys under 6 characters, or lengths 5 or more apart, never group.
    if (la < 6 || lb < 6 || qAbs(la - lb) >= 5)
        return false;
    // Positions 1 to len(a) that lie before the last one of b.
    const qsizetype compared = qMin(la, lb - 1);
    // Both lengths' shares must be reached. For a = "abcdefgh" (8) and b = "abcdXfghi" (9),
    // compared is 8 and need is max(5, 5) = 5; 7 positions agree, so a becomes "abcd fgh".
    const qsizetype need = qMax(neededCount(la), neededCount(lb));
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    qsizetype count = 0;
    for (qsizetype i = 0; i < compared; ++i) {
        if (pa[i] == pb[i])
            ++count;
        else if (count + (compared - i - 1) < need)
            return false;  // cannot reach the share any more
    }
    if (count < need)
        return false;
    // The title is only widened once the key is accepted; positions at or beyond compared keep
    // their characters, and a blank matches a later key only where that key has a blank too.
    for (qsizetype i = 0; i < compared; ++i) {
        if (a.at(i) != b.at(i))
            a[i] = QLatin1Char(' ');
    }
    return true;
}

bool TMessageModel::MatchesFilter(const TMsgsData &message) const
{
    // ShowAll bypasses every other check, the mask included.
    if (ShowAll)
        return true;
    if (!message.Complete() && !ShowIncomplete)
        return false;
    if (ShowNew && !message.New)
        return false;
    // Small means under 1024 bytes summed over the parts held.
    if (!ShowSmall && message.Size < 1024)
        return false;
    if (!ShowMulti && message.TotalParts > 1)
        return false;
    if (!ShowSingle && message.TotalParts == 1)
        return false;
    return FilterMask.isEmpty() || matchesMask(message.Key, FilterMask);
}

void TMessageModel::AddHeader(const QString &subject, const QString &author, bool fromSpool, const QString &url,
                              const QString &id, const QString &reference, qint32 lines, qint64 size, qint32 index,
                              const QDateTime &date)
{
    // Posters send many headers: one text per author keeps the memory down.
    const QString &poster = *m_authors.insert(author);
    // Headers replayed from the spool are neither spooled again nor counted in HighestIndex, and a
    // message they start is not marked New.
    if (!fromSpool) {
        HighestIndex = qMax(HighestIndex, index);
        Spool.append(TSpoolData{subject, poster, date, size, lines, reference, id, url, index});
    }
    TMsgData part;
    qint32 total = 1;
    ParseParts(subject, part.Key, part.Part, total);
    part.Lines = lines;
    part.Date = millis(date);
    part.Size = size;
    part.Id = id;
    part.Url = url;
    part.Index = index;
    part.Reference = reference;
    // A header without a date tells nothing about the group's age.
    if (part.Date != 0) {
        if (m_oldest == 0 || part.Date < m_oldest)
            m_oldest = part.Date;
        // Time to live is the seconds since the oldest date plus an hour: with the oldest at T and
        // this part at T plus two hours, it is 7200 + 3600 = 10800. A new oldest date does not
        // recompute earlier parts.
        const qint64 seconds = (part.Date - m_oldest) / 1000 + 3600;
        part.TimeToLive = qint32(qMin<qint64>(seconds, std::numeric_limits<qint32>::max()));
    }
    TotalSize += size;

    if (total > 1) {
        // Only posts of several parts are joined, and every part with the same key and total lands
        // in the first message made for it.
        if (TMsgsData *message = m_joins.value(joinKey(part.Key, total))) {
            // One text for the key of every part of a post.
            part.Key = message->Key;
            const bool added = message->AddPart(part);
            // A shown message refreshes its whole row; a hidden one is placed once it passes the
            // filters, for example when its last part arrives while ShowIncomplete is off.
            if (message->Node) {
                if (added && !m_resetting) {
                    const QModelIndex row = IndexOf(message->Node);
                    emit dataChanged(row, row.siblingAtColumn(ColumnCount - 1));
                }
            } else if (MatchesFilter(*message)) {
                placeMessage(message, !m_resetting);
            }
            if (!m_resetting)
                emit countsChanged();
            // A joined part creates no message, thread entry or title of its own.
            return;
        }
    }

    auto message = std::make_unique<TMsgsData>();
    message->Key = part.Key;
    message->Author = poster;
    message->References = cleanReferences(reference);
    // ThreadKey is what a reply's References will equal: A with id <a> and no references gets
    // "<a>", its reply B with references "<a>" finds A, and B's own ThreadKey becomes "<a> <b>".
    message->ThreadKey = cleanReferences(reference + QLatin1Char(' ') + id);
    message->Url = url;
    message->AddPart(part);
    message->TotalParts = total;
    message->New = !fromSpool;
    TMsgsData *added = message.get();
    // Placement happens before this message enters m_threads, so here a reply can only find a
    // parent that arrived earlier; the first message with a given thread key keeps the entry.
    if (MatchesFilter(*added))
        placeMessage(added, !m_resetting);
    Messages.push_back(std::move(message));
    if (total > 1)
        m_joins.insert(joinKey(added->Key, total), added);
    if (!m_threads.contains(added->ThreadKey))
        m_threads.insert(added->ThreadKey, added);
    if (!m_resetting)
        emit countsChanged();
}

void TMessageModel::placeMessage(TMsgsData *message, bool notify)
{
    TMsgRow *parent = nullptr;
    if (!message->References.isEmpty()) {
        // A message with an empty id has a ThreadKey equal to its own References, so the first !=
        // message check stops it from becoming its own parent; a parent that is filtered out has
        // no Node and is passed over.
        const TMsgsData *first = m_threads.value(message->References);
        if (first && first != message && first->Node)
            parent = first->Node;
    }
    if (!parent) {
        // Any message, single-part ones included, may join an existing similar title, but only a
        // multi-part message opens a new one.
        if (TMsgTitle *title = similarTitle(message->Key))
            parent = title->Node;
    }
    if (!parent && message->TotalParts > 1)
        parent = addTitle(message->Key, notify)->Node;
    message->Node = appendRow(parent ? parent : &m_root, message, nullptr, notify);
}

TMsgTitle *TMessageModel::similarTitle(const QString &key)
{
    // IsSimilarTitle refuses keys under 6 characters, so no bucket needs searching.
    if (key.size() < 6)
        return nullptr;
    // Only titles within four characters of the key's length can accept
    // it; among them the first in Titles order wins.
    std::vector<const std::vector<int> *> buckets;
    for (qsizetype length = key.size() - 4; length <= key.size() + 4; ++length) {
        const auto found = m_titlesByLength.constFind(length);
        if (found != m_titlesByLength.cend() && !found->empty())
            buckets.push_back(&*found);
    }
    // Each bucket lists Titles positions in ascending order (addTitle appends them,
    // dropEmptyTitles rebuilds them in order), so repeatedly taking the smallest head across
    // buckets visits the candidates in Titles order, as a k-way merge does.
    std::vector<size_t> next(buckets.size(), 0);
    for (;;) {
        int best = -1;
        size_t bestBucket = 0;
        for (size_t b = 0; b < buckets.size(); ++b) {
            if (next[b] < buckets[b]->size() && (best < 0 || (*buckets[b])[next[b]] < best)) {
                best = (*buckets[b])[next[b]];
                bestBucket = b;
            }
        }
        if (best < 0)
            return nullptr;
        ++next[bestBucket];
        TMsgTitle *title = Titles[size_t(best)].get();
        const QString before = title->Title;
        if (IsSimilarTitle(title->Title, key)) {
            // IsSimilarTitle may have blanked positions of the title; title rows show text only in
            // their first column, so only that cell is refreshed.
            if (title->Title != before && title->Node && !m_resetting) {
                const QModelIndex row = IndexOf(title->Node);
                emit dataChanged(row, row);
            }
            return title;
        }
    }
}

TMsgTitle *TMessageModel::addTitle(const QString &key, bool notify)
{
    auto title = std::make_unique<TMsgTitle>();
    title->Title = key;
    TMsgTitle *added = title.get();
    // The position is read before the push, so it is the new title's index in Titles.
    m_titlesByLength[key.size()].push_back(int(Titles.size()));
    Titles.push_back(std::move(title));
    // Title rows always go to the root, which dropEmptyTitles relies on when it scans only the
    // root's children.
    added->Node = appendRow(&m_root, nullptr, added, notify);
    return added;
}

TMsgRow *TMessageModel::appendRow(TMsgRow *parent, TMsgsData *message, TMsgTitle *title, bool notify)
{
    auto row = std::make_unique<TMsgRow>();
    row->Parent = parent;
    // Row is the count before the push and may include null slots left during a reset, which
    // compact renumbers away.
    row->Row = int(parent->Children.size());
    row->Message = message;
    row->Title = title;
    TMsgRow *added = row.get();
    // beginInsertRows needs the parent's index, invalid for the root; both signals are skipped
    // inside a reset, where the views reload anyway.
    if (notify)
        beginInsertRows(parent == &m_root ? QModelIndex() : IndexOf(parent), added->Row, added->Row);
    parent->Children.push_back(std::move(row));
    ++m_rowCount;
    if (notify)
        endInsertRows();
    return added;
}

// Inside a reset: the message's row goes, its children move to the end of
// its parent's children. The emptied slot is dropped by compact().
void TMessageModel::removeMessageRow(TMsgsData *message)
{
    TMsgRow *row = message->Node;
    if (!row)
        return;
    TMsgRow *parent = row->Parent;
    // Children move as unique_ptr, so the TMsgRow objects, and the Node pointers of their
    // messages, stay valid: replies rise one level rather than vanish.
    for (auto &child : row->Children) {
        if (!child)
            continue;
        child->Parent = parent;
        child->Row = int(parent->Children.size());
        parent->Children.push_back(std::move(child));
    }
    message->Node = nullptr;
    // The slot is found by Row rather than held by reference, because the pushes above may
    // reallocate the parent's vector; only one row leaves the count, since its children live on.
    parent->Children[size_t(row->Row)].reset();
    --m_rowCount;
}

// Inside a reset: the title rows without children go, from the tree and
// from Titles.
void TMessageModel::dropEmptyTitles()
{
    auto hasChildren = [](const TMsgRow *row) {
        return std::any_of(row->Children.begin(), row->Children.end(), [](const auto &c) { return bool(c); });
    };
    // Only root children are checked, because title rows are only created there; a title whose
    // child slots are all null counts as empty.
    for (auto &row : m_root.Children) {
        if (row && row->Title && !hasChildren(row.get())) {
            row->Title->Node = nullptr;
            row.reset();
            --m_rowCount;
        }
    }
    // Erasing titles shifts positions in Titles, so the length buckets are rebuilt from scratch in
    // ascending order.
    std::erase_if(Titles, [](const std::unique_ptr<TMsgTitle> &t) { return !t->Node; });
    m_titlesByLength.clear();
    for (size_t i = 0; i < Titles.size(); ++i)
        m_titlesByLength[Titles[i]->Title.size()].push_back(int(i));
}

// Drops the emptied slots of every row and numbers the rows again.
void TMessageModel::compact()
{
    forEachRow([](TMsgRow *row) {
        // Afterwards no Children vector holds a null, which CheckAll, rowColour and sortRows rely
        // on when they dereference children without checking.
        std::erase_if(row->Children, [](const std::unique_ptr<TMsgRow> &c) { return !c; });
        for (size_t i = 0; i < row->Children.size(); ++i) {
            row->Children[i]->Row = int(i);
            row->Children[i]->Parent = row;
        }
    });
}

void TMessageModel::rebuildMaps()
{
    // Both maps hold raw pointers, so after messages are erased they are refilled from what
    // remains, with the first message in Messages order keeping each key.
    m_joins.clear();
    m_threads.clear();
    for (const auto &message : Messages) {
        if (message->TotalParts > 1 && !m_joins.contains(joinKey(message->Key, message->TotalParts)))
            m_joins.insert(joinKey(message->Key, message->TotalParts), message.get());
        if (!m_threads.contains(message->ThreadKey))
            m_threads.insert(message->ThreadKey, message.get());
    }
}

void TMessageModel::SetFilterText(const QString &text)
{
    const QString trimmed = text.trimmed();
    FilterMask = trimmed.isEmpty() ? QString() : QLatin1Char('*') + trimmed + QLatin1Char('*');
    // A non-empty mask clears ShowAll, since ShowAll would let every message past it.
    if (!FilterMask.isEmpty())
        ShowAll = false;
    ApplyFilter();
}

void TMessageModel::ApplyFilter()
{
    // The whole pass runs inside one reset with m_resetting set, so placeMessage adds rows
    // silently and similarTitle does not announce widened titles.
    beginResetModel();
    m_resetting = true;
    // m_threads is complete here, so a reply goes under its parent whenever that parent has a row
    // at this point of the walk.
    for (const auto &message : Messages) {
        const bool passes = MatchesFilter(*message);
        if (message->Node && !passes)
            removeMessageRow(message.get());
        else if (!message->Node && passes)
            placeMessage(message.get(), false);
    }
    // Empty titles go first, then compact removes every null slot and renumbers Row.
    dropEmptyTitles();
    compact();
    m_resetting = false;
    endResetModel();
    emit countsChanged();
}

void TMessageModel::PurgeBelow(qint32 min)
{
    Spool.removeIf([min](const TSpoolData &header) { return header.Index < min; });
    beginResetModel();
    m_resetting = true;
    for (auto &message : Messages) {
        const qsizetype before = message->Parts.size();
        message->Parts.removeIf([min](const TMsgData &part) { return part.Index < min; });
        // Messages that lost no parts skip Recount and keep their rows.
        if (message->Parts.size() == before)
            continue;
        message->Recount();
        // A message left without parts loses its row while its pointer is still valid; erasing it
        // from Messages below then frees it.
        if (message->Parts.isEmpty())
            removeMessageRow(message.get());
    }
    std::erase_if(Messages, [](const std::unique_ptr<TMsgsData> &m) { return m->Parts.isEmpty(); });
    dropEmptyTitles();
    compact();
    // This comes after the erase, because m_joins and m_threads may still point at freed messages.
    rebuildMaps();
    m_resetting = false;
    endResetModel();
    emit countsChanged();
}

QString TMessageModel::CountsText() const
{
    // m_rowCount includes title rows, so three messages under one title, all shown, read "(4/3
    // ...)".
    const QString size = FormatSize ? FormatSize(TotalSize) : QString::number(TotalSize);
    return QStringLiteral("(%1/%2) %3").arg(m_rowCount).arg(Messages.size()).arg(size);
}

void TMessageModel::CheckAll(bool checked)
{
    // Only message rows get a check; one dataChanged per parent covers the first column of all its
    // children, and the root's invalid index stands for the top level.
    forEachRow([&](TMsgRow *row) {
        for (auto &child : row->Children) {
            if (child->Message)
                child->Checked = checked;
        }
        if (!row->Children.empty()) {
            const QModelIndex parent = IndexOf(row);
            emit dataChanged(index(0, colMessage, parent), index(int(row->Children.size()) - 1, colMessage, parent),
                             {Qt::CheckStateRole});
        }
    });
}

void TMessageModel::SetChecked(const QModelIndex &index, bool checked)
{
    // Going through setData means any column of the row checks the message cell and the view is
    // told.
    setData(index.siblingAtColumn(colMessage), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void TMessageModel::SetDownloaded(TMsgsData *message)
{
    message->Downloaded = true;
    // The whole row is refreshed because rowColour gives downloaded messages their own colour,
    // unless incomplete wins.
    if (message->Node && !m_resetting) {
        const QModelIndex row = IndexOf(message->Node);
        emit dataChanged(row, row.siblingAtColumn(ColumnCount - 1));
    }
}

QList<TMsgsData *> TMessageModel::CheckedMessages() const
{
    QList<TMsgsData *> checked;
    // forEachRow is not const, hence the cast; only rows with a message count, so filtered-out
    // messages, which have no row, are never returned.
    const_cast<TMessageModel *>(this)->forEachRow([&](TMsgRow *row) {
        if (row->Message && row->Checked)
            checked.append(row->Message);
    });
    return checked;
}

TMsgRow *TMessageModel::rowOf(const QModelIndex &index) const
{
    // index() and IndexOf store the TMsgRow pointer as the internal pointer, so it is read
    // straight back.
    return index.isValid() ? static_cast<TMsgRow *>(index.internalPointer()) : nullptr;
}

TMsgsData *TMessageModel::MessageAt(const QModelIndex &index) const
{
    const TMsgRow *row = rowOf(index);
    return row ? row->Message : nullptr;
}

TMsgTitle *TMessageModel::TitleAt(const QModelIndex &index) const
{
    const TMsgRow *row = rowOf(index);
    return row ? row->Title : nullptr;
}

QModelIndex TMessageModel::IndexOf(const TMsgRow *row) const
{
    // The invisible root has no index of its own; every other row gets column 0 and its current
    // Row.
    if (!row || row == &m_root)
        return QModelIndex();
    return createIndex(row->Row, 0, const_cast<TMsgRow *>(row));
}

QModelIndex TMessageModel::index(int row, int column, const QModelIndex &parent) const
{
    const TMsgRow *owner = parent.isValid() ? rowOf(parent) : &m_root;
    if (!owner || row < 0 || column < 0 || column >= ColumnCount || size_t(row) >= owner->Children.size())
        return QModelIndex();
    return createIndex(row, column, owner->Children[size_t(row)].get());
}

QModelIndex TMessageModel::parent(const QModelIndex &child) const
{
    const TMsgRow *row = rowOf(child);
    // Top-level rows report the invalid index as their parent, matching index(), which treats an
    // invalid parent as the root.
    if (!row || !row->Parent || row->Parent == &m_root)
        return QModelIndex();
    return IndexOf(row->Parent);
}

int TMessageModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 carries children, as tree views expect.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const TMsgRow *owner = parent.isValid() ? rowOf(parent) : &m_root;
    return owner ? int(owner->Children.size()) : 0;
}

int TMessageModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QString TMessageModel::shownText(const TMsgRow *row) const
{
    return row->Title ? row->Title->Title : row->Message->Key;
}

QColor TMessageModel::rowColour(const TMsgRow *row) const
{
    // A title row takes NewColour when any direct child message is New, and no colour otherwise.
    if (row->Title) {
        for (const auto &child : row->Children) {
            if (child->Message && child->Message->New)
                return NewColour;
        }
        return QColor();
    }
    const TMsgsData &m = *row->Message;
    // For message rows, incomplete outranks downloaded, which outranks new.
    if (!m.Complete())
        return IncompleteColour;
    if (m.Downloaded)
        return DownloadedColour;
    return m.New ? NewColour : QColor();
}

QVariant TMessageModel::data(const QModelIndex &index, int role) const
{
    const TMsgRow *row = rowOf(index);
    if (!row)
        return QVariant();
    if (role == Qt::BackgroundRole) {
        const QColor colour = rowColour(row);
        // An invalid colour returns an empty QVariant so the view keeps its own background.
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    if (role == Qt::CheckStateRole) {
        if (index.column() != colMessage || !row->Message)
            return QVariant();
        return row->Checked ? Qt::Checked : Qt::Unchecked;
    }
    // Tooltips show the same text as the cell.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    if (row->Title)
        return index.column() == colMessage ? QVariant(row->Title->Title) : QVariant();
    const TMsgsData &m = *row->Message;
    switch (index.column()) {
    case colMessage:
        return m.Key;
    case colParts:
        // Parts held over parts expected, e.g. "3/5" for a post two parts short.
        return QStringLiteral("%1/%2").arg(m.Parts.size()).arg(m.TotalParts);
    case colDate:
        return m.Date ? QLocale().toString(QDateTime::fromMSecsSinceEpoch(m.Date), QLocale::ShortFormat) : QString();
    case colSize:
        return FormatSize ? FormatSize(m.Size) : QString::number(m.Size);
    case colAuthor:
        return m.Author;
    case colLines:
        return QString::number(m.Lines);
    case colTimeToLive:
        return FormatLength ? FormatLength(m.TimeToLive) : QString::number(m.TimeToLive);
    default:
        return QVariant();
    }
}

bool TMessageModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TMsgRow *row = rowOf(index);
    if (!row || !row->Message || role != Qt::CheckStateRole || index.column() != colMessage)
        return false;
    // Any value other than Qt::Checked unchecks; true is returned even when nothing changed, and
    // dataChanged goes out only on a change.
    const bool checked = value.toInt() == Qt::Checked;
    if (row->Checked != checked) {
        row->Checked = checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
    }
    return true;
}

Qt::ItemFlags TMessageModel::flags(const QModelIndex &index) const
{
    const TMsgRow *row = rowOf(index);
    if (!row)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (row->Message && index.column() == colMessage)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant TMessageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_captions.Caption(section, orientation, role);
}

bool TMessageModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    return m_captions.SetCaption(section, orientation, value, role);
}

void TMessageModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Rows keep their identity while sorting and only Row changes, so each persistent index is
    // mapped through its TMsgRow pointer to the row's new position, keeping its column.
    const QModelIndexList before = persistentIndexList();
    QList<TMsgRow *> rows;
    rows.reserve(before.size());
    for (const QModelIndex &index : before)
        rows.append(rowOf(index));
    sortRows(column, order);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(rows.at(i) ? createIndex(rows.at(i)->Row, before.at(i).column(), rows.at(i)) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TMessageModel::sortRows(int column, Qt::SortOrder order)
{
    // "Less" in ascending order; descending swaps the arguments.
    auto less = [this, column](const TMsgRow *a, const TMsgRow *b) {
        // Title rows carry no message data, so any comparison involving one uses the shown text.
        if (a->Title || b->Title || column == colMessage)
            return shownText(a).compare(shownText(b), Qt::CaseInsensitive) < 0;
        const TMsgsData &x = *a->Message;
        const TMsgsData &y = *b->Message;
        switch (column) {
        case colParts:
            return x.TotalParts < y.TotalParts;
        case colDate:
            return x.Date > y.Date;  // newest first
        case colSize:
            return x.Size < y.Size;
        case colAuthor:
            return x.Author.compare(y.Author, Qt::CaseInsensitive) < 0;
        case colLines:
            return x.Lines < y.Lines;
        case colTimeToLive:
            return x.TimeToLive < y.TimeToLive;
        default:
            return false;
        }
    };
    forEachRow([&](TMsgRow *row) {
        // stable_sort keeps arrival order among equal rows, and swapping the arguments for
        // descending order keeps that stability; every level, replies included, is sorted on its
        // own.
        std::stable_sort(row->Children.begin(), row->Children.end(),
                         [&](const std::unique_ptr<TMsgRow> &a, const std::unique_ptr<TMsgRow> &b) {
                             return order == Qt::AscendingOrder ? less(a.get(), b.get()) : less(b.get(), a.get());
                         });
        // Row must be renumbered at once, since IndexOf and the persistent index mapping in sort
        // read it.
        for (size_t i = 0; i < row->Children.size(); ++i)
            row->Children[i]->Row = int(i);
    });
}

} // namespace NewsRover
