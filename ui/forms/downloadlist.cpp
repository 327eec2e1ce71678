/*
 * Keeps the rows of a download list as a tree of TDownloadNode owned from m_root: project rows,
 * news-group rows and download rows. Download rows hold only a serial, and every cell, percent,
 * icon and hint is read on demand through findDownload, coming out empty when the download has
 * gone. Rows are added through FindProjectGroup, FindNewsGroup and AddDownloadRow, which all go
 * through addRow, and removed with DeleteRow, which also removes the parents it empties; rowOf
 * renumbers rows lazily after removals. RowChanged collects changed row spans per parent in
 * m_changed, and FlushChanges reports them on a zero-interval single-shot timer, skipping parents
 * the tree says it does not show. TDownloadTree connects the model's signals to its root
 * decoration and to expanding project rows.
 */
#include "ui/forms/downloadlist.h"

#include "base/datecodec.h"
#include "base/utils.h"
#include "contract/downloadproperties.h"
#include "contract/notifier.h"
#include "contract/plugindownload.h"
#include "core/downloadevents.h"
#include "core/engine/project.h"
#include "core/statuslines.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "ui/forms/progressdelegate.h"
#include "ui/forms/projectcells.h"

#include <QLocale>

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

TPluginDownload *findDownload(qint64 serial)
{
    // Serial 0 is the value of rows that are not downloads, so it never matches; without the
    // controller or its download list every lookup is null.
    if (!Sucker || !Sucker->Downloads || serial == 0)
        return nullptr;
    return Sucker->Downloads->find(serial);
}

namespace {

QString formatSize(qint64 size)
{
    // Without the controller the cell stays empty.
    return Sucker ? Sucker->FormatSize(size) : QString();
}

QString formatSpeed(qint64 speed)
{
    return Sucker ? Sucker->FormatSpeed(speed) : QString();
}

qint64 sizeLeft(const TPluginDownload *download)
{
    // Clamped at zero: Size 100 with Received 120 gives 0 left, not -20.
    return std::max<qint64>(0, download->Size - download->Received);
}

QString dateText(TDateTime date)
{
    // A date of 0 means none is known, shown as an empty cell.
    if (date == 0)
        return QString();
    return QLocale::system().toString(DateCodec::fromDays(date), QLocale::ShortFormat);
}

QString percentText(int percent)
{
    return QString::number(percent) + QLatin1Char('%');
}

QString downloadText(TPluginDownload *d, int column)
{
    using M = TDownloadListModel;
    switch (column) {
    case M::colFile: return d->GetName();
    case M::colSize: return formatSize(d->Size);
    // Both progress columns show the same percent text, such as "42%".
    case M::colProgress:
    case M::colProgression: return percentText(d->GetProgress());
    case M::colSpeed: return formatSpeed(d->GetSpeed());
    case M::colLeft: return d->GetTimeLeft();
    case M::colUrl: return TSUtils::urlWithoutLogin(d->Url);
    case M::colDuration: return TSUtils::FormatLength(d->GetDuration());
    case M::colResumable: return d->Resumable ? Strings::True : Strings::False;
    case M::colDate: return dateText(d->RemoteDate);
    case M::colDownloaded: return formatSize(d->Received);
    case M::colSizeLeft: return formatSize(sizeLeft(d));
    case M::colThreads: return QString::number(d->GetThreadCount());
    case M::colRetry: return QString::number(d->RetryCount);
    case M::colLogin: return d->User.toString();
    case M::colSizeByte: return QString::number(d->Size);
    case M::colSpeedByte: return QString::number(d->GetSpeed());
    case M::colSizeLeftByte: return QString::number(sizeLeft(d));
    case M::colProgressionByte: return QString::number(d->Received);
    // The stored priority is turned into the shown one before it is named.
    case M::colPriority: return TSUtils::GetPriorityName(TDownloadFacts::ShownPriority(d->Priority));
    default: return QString();
    }
}

// Project rows fill only these columns; every other column is empty.
QString projectText(const TSProject *p, int column)
{
    using M = TDownloadListModel;
    using V = TProjectValue;
    switch (column) {
    case M::colFile: return ProjectValueText(p, V::Name);
    case M::colSize: return ProjectValueText(p, V::Downloaded);
    case M::colProgress:
    case M::colProgression: return ProjectValueText(p, V::Progress);
    case M::colSpeed: return ProjectValueText(p, V::Speed);
    case M::colLogin: return ProjectValueText(p, V::Login);
    case M::colSizeByte: return ProjectValueText(p, V::DownloadedByte);
    case M::colSpeedByte: return ProjectValueText(p, V::SpeedByte);
    case M::colProgressionByte: return ProjectValueText(p, V::ProgressNumber);
    default: return QString();
    }
}

// What a news-group row sums over its downloads.
struct GroupSums
{
    qint64 Speed = 0;
    qint64 SizeLeft = 0;
    qint64 Threads = 0;
    qint32 SecondsLeft = 0;
};

// Children whose download has gone, including non-download children with serial 0, are skipped.
// Speed, size left and threads add up, while SecondsLeft takes the longest: children with 30 and
// 90 seconds left give 90.
GroupSums groupSums(const TDownloadNode *node)
{
    GroupSums sums;
    for (const auto &child : node->Children) {
        TPluginDownload *d = findDownload(child->Download);
        if (!d)
            continue;
        sums.Speed += d->GetSpeed();
        sums.SizeLeft += sizeLeft(d);
        sums.Threads += d->GetThreadCount();
        sums.SecondsLeft = std::max(sums.SecondsLeft, d->GetSecondsLeft());
    }
    return sums;
}

QString groupText(const TDownloadNode *node, int column)
{
    using M = TDownloadListModel;
    switch (column) {
    case M::colFile: return node->Caption;
    case M::colSize: return formatSize(node->GroupSize);
    case M::colProgress:
    case M::colProgression: return percentText(M::GroupPercent(node));
    case M::colSpeed: return formatSpeed(groupSums(node).Speed);
    case M::colLeft: {
        const qint32 seconds = groupSums(node).SecondsLeft;
        // No time left (0) shows as "-".
        return seconds == 0 ? QStringLiteral("-") : TSUtils::FormatLength(seconds);
    }
    // A group row always shows false for resumable.
    case M::colResumable: return Strings::False;
    case M::colDownloaded: return formatSize(node->GroupDone);
    case M::colSizeLeft: return formatSize(groupSums(node).SizeLeft);
    case M::colThreads: return QString::number(groupSums(node).Threads);
    case M::colSizeByte: return QString::number(node->GroupSize);
    case M::colSpeedByte: return QString::number(groupSums(node).Speed);
    case M::colSizeLeftByte: return QString::number(groupSums(node).SizeLeft);
    case M::colProgressionByte: return QString::number(M::GroupPercent(node));
    default: return QString();
    }
}

} // namespace

// One caption per TColumn value, in the same order.
TDownloadListModel::TDownloadListModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_captions(this, {QStringLiteral("File"), QStringLiteral("Size"), QStringLiteral("Progress"),
                        QStringLiteral("Speed"), QStringLiteral("Left"), QStringLiteral("URL"),
                        QStringLiteral("Duration"), QStringLiteral("Resumable"), QStringLiteral("Date"),
                        QStringLiteral("Downloaded"), QStringLiteral("Size Left"), QStringLiteral("Threads"),
                        QStringLiteral("Retry"), QStringLiteral("Login"), QStringLiteral("Progression"),
                        QStringLiteral("Size Byte"), QStringLiteral("Speed Byte"), QStringLiteral("Size Left Byte"),
                        QStringLiteral("Progression Byte"), QStringLiteral("Priority")})
    , m_flush(new QTimer(this))
{
    // A single-shot timer with a 0 interval fires on the next turn of the event loop, so every
    // mark made during this turn is told in one flush.
    m_flush->setSingleShot(true);
    m_flush->setInterval(0);
    connect(m_flush, &QTimer::timeout, this, &TDownloadListModel::FlushChanges);
}

TDownloadListModel::~TDownloadListModel() = default;

// Top-level and root nodes report 0 here only when they have no parent. After a removal, rows from
// FreshRows on may be stale: with A B C D at rows 0 to 3, removing B sets FreshRows to 1; asking
// for D renumbers C to 1 and D to 2 and sets FreshRows to 3.
int TDownloadListModel::rowOf(const TDownloadNode *node)
{
    const TDownloadNode *parent = node->Parent;
    if (!parent)
        return 0;
    if (node->Row >= parent->FreshRows) {
        // Rows after a deleted one moved up; they are counted again once,
        // from the first that moved, when one of them is asked for.
        for (int i = parent->FreshRows; i < int(parent->Children.size()); ++i)
            parent->Children[size_t(i)]->Row = i;
        parent->FreshRows = int(parent->Children.size());
    }
    return node->Row;
}

TDownloadNode *TDownloadListModel::addRow(TDownloadNode *parent, std::unique_ptr<TDownloadNode> node)
{
    // Rows are only ever appended, so the new row's number is the current child count.
    const int row = int(parent->Children.size());
    node->Parent = parent;
    node->Row = row;
    // The parent's index is taken before the child is inserted; a top-level row uses the invalid
    // index.
    beginInsertRows(parent == &m_root ? QModelIndex() : IndexOf(parent), row, row);
    TDownloadNode *added = parent->Children.emplace_back(std::move(node)).get();
    // FreshRows only advances when every earlier row is fresh; otherwise the new row is counted
    // again later, which gives the same number.
    if (parent->FreshRows == row)
        parent->FreshRows = row + 1;
    endInsertRows();
    return added;
}

TDownloadNode *TDownloadListModel::FindProjectGroup(TSProject *project)
{
    if (!project)
        return nullptr;
    // value() gives null when the project has no row. Project is a QPointer and reads null once
    // the project is destroyed, so an entry whose node no longer holds this project is treated as
    // stale.
    if (TDownloadNode *found = m_root.Projects.value(project)) {
        if (found->Project == project)
            return found;
        // The old row stays in the list; only its map entry is dropped before a new row is made.
        m_root.Projects.remove(project);  // a project gone: its row is stale
    }
    auto node = std::make_unique<TDownloadNode>();
    node->Kind = TDownloadNode::ProjectRow;
    node->Project = project;
    // The raw key outlives the QPointer, so removeRow can still find the map entry after the
    // project is gone.
    node->ProjectKey = project;
    TDownloadNode *added = addRow(&m_root, std::move(node));
    m_root.Projects.insert(project, added);
    // Remembered so that the next download row added expands this row.
    m_pendingProjectRow = added;
    // m_topGroups counts top-level project and group rows; going from 0 to 1 turns the root lines
    // on.
    if (++m_topGroups == 1)
        emit rootLinesChanged(true);
    return added;
}

TDownloadNode *TDownloadListModel::FindNewsGroup(TSProject *project, const QString &title)
{
    // Without a project, the group row is made at the top level.
    TDownloadNode *parent = project ? FindProjectGroup(project) : &m_root;
    if (TDownloadNode *found = parent->Groups.value(title))
        return found;
    auto node = std::make_unique<TDownloadNode>();
    node->Kind = TDownloadNode::GroupRow;
    node->Caption = title;
    TDownloadNode *added = addRow(parent, std::move(node));
    parent->Groups.insert(title, added);
    // Only top-level groups count toward m_topGroups; a group under a project row does not.
    if (parent == &m_root && ++m_topGroups == 1)
        emit rootLinesChanged(true);
    return added;
}

TDownloadNode *TDownloadListModel::AddDownloadRow(TDownloadNode *parent, qint64 serial)
{
    auto node = std::make_unique<TDownloadNode>();
    node->Kind = TDownloadNode::DownloadRow;
    node->Download = serial;
    TDownloadNode *added = addRow(parent ? parent : &m_root, std::move(node));
    // The next download row added, whatever its parent, clears the pending project row and
    // announces it once.
    if (m_pendingProjectRow) {
        // The view opens a project row once it has a child to show.
        const QModelIndex project = IndexOf(m_pendingProjectRow);
        m_pendingProjectRow = nullptr;
        emit projectRowFilled(project);
    }
    return added;
}

void TDownloadListModel::removeRow(TDownloadNode *node)
{
    TDownloadNode *parent = node->Parent;
    // The row is taken while the list is still whole, so rowOf renumbers from the intact children.
    const int row = rowOf(node);
    // Cleared so the pending pointer never refers to a deleted node.
    if (node == m_pendingProjectRow)
        m_pendingProjectRow = nullptr;
    if (node->Kind == TDownloadNode::GroupRow) {
        const auto it = parent->Groups.constFind(node->Caption);
        // The map entry goes only if it points at this node; an entry for another row with the
        // same caption or key is kept.
        if (it != parent->Groups.constEnd() && *it == node)
            parent->Groups.erase(it);
    }
    if (node->Kind == TDownloadNode::ProjectRow) {
        const auto it = m_root.Projects.constFind(node->ProjectKey);
        if (it != m_root.Projects.constEnd() && *it == node)
            m_root.Projects.erase(it);
    }
    // Rows after this one move up: a change noted among them is told for
    // every row of the parent.
    m_changed.remove(node);
    const auto changed = m_changed.find(parent);
    if (changed != m_changed.end())
        *changed = qMakePair(0, std::numeric_limits<int>::max());
    // Read before the erase, which destroys node and its whole subtree.
    const bool topGroup = parent == &m_root && node->Kind != TDownloadNode::DownloadRow;
    beginRemoveRows(parent == &m_root ? QModelIndex() : IndexOf(parent), row, row);
    parent->Children.erase(parent->Children.begin() + row);
    // Every row from the removed position on may now hold a stale number.
    parent->FreshRows = std::min(parent->FreshRows, row);
    endRemoveRows();
    if (topGroup && --m_topGroups == 0)
        emit rootLinesChanged(false);
}

void TDownloadListModel::DeleteRow(TDownloadNode *node)
{
    // The parent is read before removeRow destroys the node. Removing the last download of a group
    // under a project removes the download, then the group, then the project row, and never the
    // root.
    while (node && node != &m_root) {
        TDownloadNode *parent = node->Parent;
        removeRow(node);
        node = parent->Children.empty() ? parent : nullptr;
    }
}

void TDownloadListModel::markChanged(const TDownloadNode *parent, int first, int last)
{
    const auto it = m_changed.find(parent);
    // Spans for the same parent merge into one covering both: rows 2..2 then 5..5 become 2..5, so
    // rows 3 and 4 repaint too.
    if (it == m_changed.end())
        m_changed.insert(parent, qMakePair(first, last));
    else
        *it = qMakePair(std::min(it->first, first), std::max(it->second, last));
    // One pending timeout serves every mark made before it fires.
    if (!m_flush->isActive())
        m_flush->start();
}

void TDownloadListModel::RowChanged(TDownloadNode *node)
{
    // Each level is marked in its own parent: the row, then its parent row in the grandparent, and
    // so on up to the top level.
    for (; node && node != &m_root; node = node->Parent) {
        const int row = rowOf(node);
        markChanged(node->Parent, row, row);
    }
}

void TDownloadListModel::FlushChanges()
{
    // Stopped for direct calls such as AllChanged, so the pending timeout does not fire again for
    // nothing.
    m_flush->stop();
    // The collected spans are taken and the set left empty, so marks made while the signals below
    // are handled go to the next flush.
    const auto changed = std::exchange(m_changed, {});
    // In the order of the list, which is the order the view finds rows in
    // fastest.
    struct Change
    {
        QList<int> path;
        const TDownloadNode *parent;
        QPair<int, int> rows;
    };
    std::vector<Change> ordered;
    ordered.reserve(size_t(changed.size()));
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        QList<int> path;
        // The path is the row numbers from the top down to the parent; the root's path is empty
        // and sorts first, and QList compares element by element.
        for (const TDownloadNode *n = it.key(); n->Parent; n = n->Parent)
            path.prepend(rowOf(n));
        ordered.push_back({path, it.key(), it.value()});
    }
    std::sort(ordered.begin(), ordered.end(), [](const Change &a, const Change &b) { return a.path < b.path; });
    for (const Change &change : ordered) {
        const int count = int(change.parent->Children.size());
        // A parent emptied since it was marked has nothing to report.
        if (count == 0)
            continue;
        const QModelIndex parentIndex = IndexOf(change.parent);
        // Changes under a parent the view does not show are dropped, not kept for later.
        if (m_showsChildren && !m_showsChildren(parentIndex))
            continue;
        // Rows may have gone since marking, so the span is clamped to the rows that exist, with
        // last never before first.
        const int first = std::clamp(change.rows.first, 0, count - 1);
        const int last = std::clamp(change.rows.second, first, count - 1);
        // Every column of the span is reported.
        emit dataChanged(index(first, 0, parentIndex), index(last, ColumnCount - 1, parentIndex));
    }
}

void TDownloadListModel::AllChanged()
{
    // A std::function, so the lambda can call itself; each parent's whole child range is marked,
    // recursing into every row that is not a download.
    const std::function<void(const TDownloadNode *)> mark = [&](const TDownloadNode *parent) {
        if (parent->Children.empty())
            return;
        markChanged(parent, 0, int(parent->Children.size()) - 1);
        for (const auto &child : parent->Children) {
            if (child->Kind != TDownloadNode::DownloadRow)
                mark(child.get());
        }
    };
    mark(&m_root);
    // Reported at once rather than on the next turn.
    FlushChanges();
}

QModelIndex TDownloadListModel::IndexOf(const TDownloadNode *node, int column) const
{
    if (!node || node == &m_root)
        return QModelIndex();
    // createIndex stores a non-const pointer; NodeOf hands the node back from it.
    return createIndex(rowOf(node), column, const_cast<TDownloadNode *>(node));
}

TDownloadNode *TDownloadListModel::NodeOf(const QModelIndex &index) const
{
    // Indices from other models, and invalid ones, give null.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TDownloadNode *>(index.internalPointer());
}

int TDownloadListModel::GroupPercent(const TDownloadNode *node)
{
    // Completed children count only through GroupCompleted, and children with status dsDone are
    // skipped. With GroupCompleted 2 and unfinished children at 50 and 30: sum is 200+80=280,
    // count 4, result 70.
    qint64 sum = qint64(100) * node->GroupCompleted;
    qint64 count = node->GroupCompleted;
    for (const auto &child : node->Children) {
        TPluginDownload *d = findDownload(child->Download);
        if (!d || d->Status == dsDone)
            continue;
        sum += d->GetProgress();
        ++count;
    }
    // With nothing counted, sum is 0 and so is the result.
    return int(count >= 1 ? sum / count : sum);
}

int TDownloadListModel::StateImageIndex(quint8 status, bool resumable)
{
    // Only the low seven bits of the status are compared. A running download shows icon 0 when
    // resumable and 5 when not.
    switch (status & 0x7F) {
    case dsWaiting: return 3;
    case dsRunning: return resumable ? 0 : 5;
    case dsPaused: return 2;
    case dsDone: return 4;
    case dsStopped:
    case dsFailed: return 1;
    default: return -1;
    }
}

int TDownloadListModel::GroupImageIndex(const TDownloadNode *node)
{
    // The first found child's status is kept, and a later one replaces it only if it differs and
    // is waiting or running; running ends the search. Stopped, waiting, done gives waiting (icon
    // 3); stopped then running gives running, icon 5, as groups are never resumable.
    bool any = false;
    quint8 status = 0;
    for (const auto &child : node->Children) {
        TPluginDownload *d = findDownload(child->Download);
        if (!d)
            continue;
        const quint8 s = d->Status & 0x7F;
        if (!any) {
            status = s;
            any = true;
        } else if (s != status && (s == dsWaiting || s == dsRunning)) {
            status = s;
        }
        if (status == dsRunning)
            break;
    }
    return any ? StateImageIndex(status, false) : -1;
}

QString TDownloadListModel::CellText(const TDownloadNode *node, int column)
{
    switch (node->Kind) {
    case TDownloadNode::DownloadRow:
        // A download that has gone gives an empty cell.
        if (TPluginDownload *d = findDownload(node->Download))
            return downloadText(d, column);
        return QString();
    case TDownloadNode::ProjectRow:
        // A project row whose project was destroyed shows empty cells.
        return node->Project ? projectText(node->Project, column) : QString();
    case TDownloadNode::GroupRow:
        return groupText(node, column);
    default:
        return QString();
    }
}

QString TDownloadListModel::Hint(const TDownloadNode *node)
{
    if (node->Kind != TDownloadNode::DownloadRow)
        return QString();
    TPluginDownload *d = findDownload(node->Download);
    if (!d)
        return QString();
    // Each placeholder in the hint template is replaced in turn.
    QString text = Strings::HintDownload;
    text = Strings::fillPlaceholder(text, u"%name%", d->GetName());
    text = Strings::fillPlaceholder(text, u"%url%", d->Url);
    text = Strings::fillPlaceholder(text, u"%file%", d->FileName.toString());
    text = Strings::fillPlaceholder(text, u"%size%", formatSize(d->Size));
    text = Strings::fillPlaceholder(text, u"%done%", formatSize(d->Received));
    text = Strings::fillPlaceholder(text, u"%speed%", formatSpeed(d->GetSpeed()));
    // A download that failed or was refused says why.
    if (d->Status == dsStopped || d->Status == dsFailed) {
        const QString reason = StatusLines::FailureReason(d);
        if (!reason.isEmpty())
            text += QStringLiteral("\r\n") + reason;
    }
    return text;
}

QModelIndex TDownloadListModel::index(int row, int column, const QModelIndex &parent) const
{
    // An invalid parent means the top level.
    const TDownloadNode *p = parent.isValid() ? NodeOf(parent) : &m_root;
    if (!p || row < 0 || row >= int(p->Children.size()) || column < 0 || column >= ColumnCount)
        return QModelIndex();
    return createIndex(row, column, p->Children[size_t(row)].get());
}

QModelIndex TDownloadListModel::parent(const QModelIndex &child) const
{
    const TDownloadNode *node = NodeOf(child);
    // Top-level rows answer an invalid parent.
    if (!node || !node->Parent || node->Parent == &m_root)
        return QModelIndex();
    return IndexOf(node->Parent);
}

int TDownloadListModel::rowCount(const QModelIndex &parent) const
{
    // Only the first column has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const TDownloadNode *p = parent.isValid() ? NodeOf(parent) : &m_root;
    return p ? int(p->Children.size()) : 0;
}

int TDownloadListModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant TDownloadListModel::data(const QModelIndex &index, int role) const
{
    const TDownloadNode *node = NodeOf(index);
    if (!node)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(node, column);
    case Qt::ToolTipRole:
        return Hint(node);
    case Qt::TextAlignmentRole:
        if (column == colProgress)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    // The percent answers only in the Progress column: groups give GroupPercent, projects and
    // downloads their own progress, anything else null.
    case PercentRole:
        if (column != colProgress)
            return QVariant();
        if (node->Kind == TDownloadNode::GroupRow)
            return GroupPercent(node);
        if (node->Kind == TDownloadNode::ProjectRow)
            return node->Project ? QVariant(node->Project->GetProgress()) : QVariant();
        if (TPluginDownload *d = findDownload(node->Download))
            return d->GetProgress();
        return QVariant();
    // The icon answers only in the File column; project rows and downloads that have gone give -1.
    case ImageIndexRole:
        if (column != colFile)
            return QVariant();
        if (node->Kind == TDownloadNode::GroupRow)
            return GroupImageIndex(node);
        if (node->Kind == TDownloadNode::DownloadRow) {
            if (TPluginDownload *d = findDownload(node->Download))
                return StateImageIndex(d->Status, d->Resumable != 0);
        }
        return -1;
    default:
        return QVariant();
    }
}

QVariant TDownloadListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    // The Progress header is right-aligned like its cells; every other header comes from the
    // stored captions.
    if (role == Qt::TextAlignmentRole && section == colProgress)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return m_captions.Caption(section, orientation, role);
}

bool TDownloadListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    return m_captions.SetCaption(section, orientation, value, role);
}

Qt::ItemFlags TDownloadListModel::flags(const QModelIndex &index) const
{
    const TDownloadNode *node = NodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Download rows are marked childless, so the view need not ask for their children.
    if (node->Kind == TDownloadNode::DownloadRow)
        f |= Qt::ItemNeverHasChildren;
    return f;
}

TDownloadTree::TDownloadTree(QWidget *parent)
    : TListTree(parent)
    , m_model(new TDownloadListModel(this))
{
    setModel(m_model);
    Delegate()->SetProgressColumn(TDownloadListModel::colProgress);
    // The widths are for the six default columns, File to URL.
    SetDefaultColumns(TDownloadListModel::DefaultVisibleColumns, {200, 70, 90, 70, 70, 300});
    SetMinimumColumnWidth(TDownloadListModel::colProgress, ProgressMinWidth);
    // The root lines follow whether any top-level project or group row exists.
    connect(m_model, &TDownloadListModel::rootLinesChanged, this, &QTreeView::setRootIsDecorated);
    // A project row opens as soon as its first download is added.
    connect(m_model, &TDownloadListModel::projectRowFilled, this, &QTreeView::expand);
    // Changes are reported only while the tree is visible and every row above the changed rows is
    // expanded; for the top level the loop does not run and visibility alone decides.
    m_model->SetShowsChildren([this](const QModelIndex &parent) {
        if (!isVisible())
            return false;
        for (QModelIndex i = parent; i.isValid(); i = i.parent()) {
            if (!isExpanded(i))
                return false;
        }
        return true;
    });
}

TDownloadTree::~TDownloadTree() = default;
