/*
 * Keeps the download history as a flat table model and shows it in a sortable tree. Each row is a
 * node caching the file name, an icon index and a type name, looked up once per extension; icons
 * are shared between rows, and iconsChanged tells the view when the icon list changed. Rows stay
 * ordered by the chosen column: SetItems sorts after loading, AddItem inserts at the sorted place,
 * and sort() re-sorts and remaps persistent indexes. RowOf answers from a lazy item-to-row map;
 * changes that shift rows only mark it stale, and the next lookup rebuilds it.
 */
#include "ui/forms/historylist.h"

#include "base/utils.h"
#include "contract/shellinfo.h"
#include "core/engine/history.h"
#include "core/sucker.h"
#include "ui/forms/progressdelegate.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>

#include <algorithm>

namespace {

// Three-way comparison built from operator< alone; equal values give 0.
template <typename T>
int order(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Case-insensitive, so "a.txt" and "A.TXT" compare equal and keep their relative order in the
// stable sort.
int textOrder(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// The extension a type is looked up by: what follows the last dot of the
// file's name, in lower case; empty without one.
QString extensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "archive." gives an empty extension, as no dot does; "a.TAR.GZ" gives "gz".
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

} // namespace

// Header captions for the nine columns live in m_captions, which headerData and setHeaderData
// consult.
THistoryListModel::THistoryListModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_captions(this, {QStringLiteral("File"), QStringLiteral("Size"), QStringLiteral("Date"), QStringLiteral("URL"),
                        QStringLiteral("Project"), QStringLiteral("Duration"), QStringLiteral("Login"),
                        QStringLiteral("Size Byte"), QStringLiteral("Avg Speed")})
{
}

THistoryListModel::~THistoryListModel() = default;

void THistoryListModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_rowOf.clear();
    // With no rows the empty map is already complete, so it counts as indexed.
    m_rowsIndexed = true;
    m_extensions.clear();
    m_typeIcons.clear();
    m_icons.clear();
    endResetModel();
    // Always emitted, so the view drops the images of the cleared icon list.
    emit iconsChanged();
}

// Caches per extension, then per type name: if "jpg" and "jpeg" both report the same shell type
// name, the second extension reuses the first one's icon index instead of adding an icon.
THistoryNode THistoryListModel::makeNode(TSHistoryItem *item)
{
    THistoryNode node;
    node.Item = item;
    node.FileName = item->GetFileName();
    const QString extension = extensionOf(node.FileName);
    auto known = m_extensions.constFind(extension);
    if (known == m_extensions.constEnd()) {
        // The shell is asked about a made-up name "x.<ext>", so only the extension decides the
        // answer.
        const QString probe = QStringLiteral("x.") + extension;
        // Files without an extension skip the shell and share the empty type name, and so one
        // common icon.
        const QString typeName = extension.isEmpty() ? QString() : ShellInfo::GetShellTypeName(probe);
        int icon = m_typeIcons.value(typeName, -1);
        if (icon < 0) {
            QIcon image = extension.isEmpty() ? QIcon() : ShellInfo::GetShellIcon(probe);
            // A missing shell icon falls back to the style's generic file icon, so every type name
            // gets an entry in m_icons.
            if (image.isNull())
                image = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
            // The new index is the list's size before appending, so earlier indexes stay valid as
            // the list grows.
            icon = int(m_icons.size());
            m_icons.append(image);
            m_typeIcons.insert(typeName, icon);
        }
        known = m_extensions.insert(extension, qMakePair(icon, typeName));
    }
    node.IconIndex = known->first;
    node.TypeName = known->second;
    return node;
}

// Replaces every row in one reset; null items are skipped, and comparing the icon count before and
// after emits iconsChanged only when makeNode added icons.
void THistoryListModel::SetItems(const std::vector<TSHistoryItem *> &items)
{
    const qsizetype icons = m_icons.size();
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(items.size());
    for (TSHistoryItem *item : items) {
        if (item)
            m_rows.push_back(makeNode(item));
    }
    // A column chosen earlier goes on applying to new data; a negative one keeps the order given.
    if (m_sortColumn >= 0)
        sortRows();
    // The rows were rebuilt, so the item-to-row map is stale until the next RowOf.
    m_rowsIndexed = false;
    endResetModel();
    if (m_icons.size() != icons)
        emit iconsChanged();
}

void THistoryListModel::AddItem(TSHistoryItem *item)
{
    // Null and already listed items are ignored; this RowOf may first rebuild the map.
    if (!item || RowOf(item) >= 0)
        return;
    const qsizetype icons = m_icons.size();
    THistoryNode node = makeNode(item);
    int row = int(m_rows.size());
    // upper_bound puts the node after rows that compare equal, as the stable sort would place a
    // later item.
    if (m_sortColumn >= 0) {
        row = int(std::upper_bound(m_rows.begin(), m_rows.end(), node,
                                   [this](const THistoryNode &a, const THistoryNode &b) { return lessThan(a, b); })
                  - m_rows.begin());
    }
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, std::move(node));
    // Appending at the end shifts no row, so a complete map can take the new entry; an insert in
    // the middle shifts later rows and only marks the map stale.
    if (row == int(m_rows.size()) - 1 && m_rowsIndexed)
        m_rowOf.insert(item, row);
    else
        m_rowsIndexed = false;
    endInsertRows();
    if (m_icons.size() != icons)
        emit iconsChanged();
}

void THistoryListModel::RemoveItem(const TSHistoryItem *item)
{
    const int row = RowOf(item);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    m_rowOf.remove(item);
    // Removing the last row moves nothing; otherwise later rows moved up by one and the map must
    // be rebuilt.
    if (row != int(m_rows.size()))
        m_rowsIndexed = false;
    endRemoveRows();
}

void THistoryListModel::ItemChanged(const TSHistoryItem *item)
{
    const int row = RowOf(item);
    if (row < 0)
        return;
    // The file may have been moved into a category's folder.
    THistoryNode &node = m_rows[size_t(row)];
    node.FileName = node.Item->GetFileName();
    // The whole row, from column 0 to the last, is reported changed.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// Refills the item-to-row map from the rows only when stale; it runs in const lookups, so the map
// and its flag are cache state that const methods may change.
void THistoryListModel::indexRows() const
{
    if (m_rowsIndexed)
        return;
    m_rowOf.clear();
    m_rowOf.reserve(qsizetype(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rowOf.insert(m_rows[i].Item, int(i));
    m_rowsIndexed = true;
}

int THistoryListModel::RowOf(const TSHistoryItem *item) const
{
    indexRows();
    return m_rowOf.value(item, -1);
}

const THistoryNode *THistoryListModel::NodeAt(int row) const
{
    // Any row outside 0 to rowCount - 1 gives null, so callers may pass unchecked rows.
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)] : nullptr;
}

TSHistoryItem *THistoryListModel::ItemAt(int row) const
{
    const THistoryNode *node = NodeAt(row);
    return node ? node->Item : nullptr;
}

TSHistoryItem *THistoryListModel::ItemAt(const QModelIndex &index) const
{
    // Invalid indexes and indexes of another model give null.
    return index.isValid() && index.model() == this ? ItemAt(index.row()) : nullptr;
}

// Returns -1, 0 or 1; Size and Size Byte both order by byte count, and the file column uses the
// cached name. Unknown columns compare equal, which leaves the order unchanged under the stable
// sort.
int THistoryListModel::Compare(int column, const THistoryNode &a, const THistoryNode &b)
{
    const TSHistoryItem &x = *a.Item;
    const TSHistoryItem &y = *b.Item;
    switch (column) {
    case colFile: return textOrder(a.FileName, b.FileName);
    case colSize:
    case colSizeByte: return order(x.Size, y.Size);
    case colDate: return order(x.Date, y.Date);
    case colUrl: return textOrder(x.Url, y.Url);
    case colProject: return textOrder(x.Project, y.Project);
    case colDuration: return order(x.Duration, y.Duration);
    case colLogin: return textOrder(x.Login, y.Login);
    case colAvgSpeed: return order(x.GetSpeed(), y.GetSpeed());
    default: return 0;
    }
}

bool THistoryListModel::lessThan(const THistoryNode &a, const THistoryNode &b) const
{
    const int c = Compare(m_sortColumn, a, b);
    // Descending flips the test rather than reversing the rows, so equal rows keep their relative
    // order either way.
    return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
}

void THistoryListModel::sortRows()
{
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [this](const THistoryNode &a, const THistoryNode &b) { return lessThan(a, b); });
}

void THistoryListModel::sort(int column, Qt::SortOrder order)
{
    // Out-of-range columns leave the current sort in place.
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are remapped by item, not row: each index's item is noted before sorting
    // and looked up again after, so an index on row 0 whose item ends up at row 5 moves to row 5
    // in the same column.
    const QModelIndexList before = persistentIndexList();
    QList<const TSHistoryItem *> held;
    held.reserve(before.size());
    for (const QModelIndex &i : before)
        held.append(ItemAt(i.row()));
    sortRows();
    // Sorting moved rows, so the RowOf calls below rebuild the map first.
    m_rowsIndexed = false;
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(RowOf(held.at(i)), before.at(i).column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString THistoryListModel::CellText(const THistoryNode &node, int column)
{
    const TSHistoryItem &item = *node.Item;
    switch (column) {
    case colFile: return node.FileName;
    // Without a Sucker, size and speed show as plain numbers.
    case colSize: return Sucker ? Sucker->FormatSize(item.Size) : QString::number(item.Size);
    // An invalid date gives an empty cell.
    case colDate: return item.Date.isValid() ? QLocale::system().toString(item.Date, QLocale::ShortFormat) : QString();
    case colUrl: return item.Url;
    case colProject: return item.Project;
    case colDuration: return TSUtils::FormatLength(item.Duration);
    case colLogin: return item.Login;
    case colSizeByte: return QString::number(item.Size);
    case colAvgSpeed: return Sucker ? Sucker->FormatSpeed(item.GetSpeed()) : QString::number(item.GetSpeed());
    default: return QString();
    }
}

int THistoryListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int THistoryListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant THistoryListModel::data(const QModelIndex &index, int role) const
{
    const THistoryNode *node = index.isValid() ? NodeAt(index.row()) : nullptr;
    if (!node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(*node, index.column());
    // Only the file column has a tooltip and an icon: its type name and its index into Icons().
    case Qt::ToolTipRole:
        return index.column() == colFile ? QVariant(node->TypeName) : QVariant();
    case ImageIndexRole:
        return index.column() == colFile ? QVariant(node->IconIndex) : QVariant();
    default:
        return QVariant();
    }
}

QVariant THistoryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_captions.Caption(section, orientation, role);
}

bool THistoryListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    return m_captions.SetCaption(section, orientation, value, role);
}

Qt::ItemFlags THistoryListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

THistoryTree::THistoryTree(QWidget *parent)
    : TListTree(parent)
    , m_model(new THistoryListModel(this))
{
    setObjectName(QStringLiteral("HistoryTree"));
    setModel(m_model);
    // The date column takes the widest date the system's format gives,
    // with the cell's margins.
    const QString widest = QLocale::system().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)),
                                                      QLocale::ShortFormat);
    // The date plus "00" is padded by 16 pixels, with 120 as the floor: a measured 90 gives 106,
    // so the column gets 120.
    const int dateWidth = std::max(120, fontMetrics().horizontalAdvance(widest + QStringLiteral("00")) + 16);
    SetDefaultColumns(THistoryListModel::DefaultVisibleColumns, {200, 70, dateWidth, 300, 100});
    QHeaderView *head = header();
    head->setSectionsClickable(true);
    head->setSortIndicatorShown(true);
    // Starts with no column showing a sort indicator.
    head->setSortIndicator(-1, Qt::AscendingOrder);
    connect(head, &QHeaderView::sectionClicked, this, &THistoryTree::HeaderClick);
    // The view's image list follows the model's icon list each time it grows or is cleared.
    connect(m_model, &THistoryListModel::iconsChanged, this, [this] { SetImages(m_model->Icons()); });
}

THistoryTree::~THistoryTree() = default;

void THistoryTree::HeaderClick(int column)
{
    // A second click on the column sorted ascending turns it descending; any other click sorts
    // ascending, so three clicks on Size give ascending, descending, ascending.
    const bool again = column == m_model->SortColumn() && m_model->SortOrder() == Qt::AscendingOrder;
    const Qt::SortOrder order = again ? Qt::DescendingOrder : Qt::AscendingOrder;
    header()->setSortIndicator(column, order);
    m_model->sort(column, order);
    FlushChanges();
}

QList<TSHistoryItem *> THistoryTree::SelectedItems() const
{
    QList<TSHistoryItem *> items;
    for (const QModelIndex &index : SelectedRows()) {
        // Indexes that map to no item are skipped, so the list can be shorter than the selection.
        if (TSHistoryItem *item = m_model->ItemAt(index))
            items.append(item);
    }
    return items;
}
