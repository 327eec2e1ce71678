/*
 * Holds a file list's rows for Qt views in two lists: the rows the views are shown, and the rows
 * added since the last flush. The first Append after a flush queues one Flush call through the
 * event loop, so a burst of appends reaches the views as a single row insertion. Row numbers run
 * through the shown rows and continue into the waiting ones, which At and Find reach. rowCount,
 * data and setData see only the shown rows. Sort flushes first, then reorders the shown rows and
 * moves persistent indexes with them.
 */
#include "plugins/explorer/filelistmodel.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <numeric>

namespace SIVANO_EXPLORER_NS {

TFileListModel::TFileListModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_captions(this, {})
{
}

void TFileListModel::SetColumns(const QStringList &captions)
{
    // A reset rather than a column insertion, because columnCount and every caption follow the new
    // list at once.
    beginResetModel();
    m_captions.SetCaptions(captions);
    endResetModel();
}

int TFileListModel::Append(Row row)
{
    m_pending.append(std::move(row));
    // Only the first append after a flush queues a call; later ones join the same batch until
    // Flush clears the flag.
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &TFileListModel::Flush, Qt::QueuedConnection);
    }
    // The new row is the last of all rows, waiting ones included: with 10 shown and 1 waiting, the
    // appended row is number 11.
    return Count() - 1;
}

void TFileListModel::Flush()
{
    // Cleared first, so any Append from here on queues a fresh flush; a queued call that finds
    // nothing waiting, as after Clear or Sort, does nothing.
    m_flushQueued = false;
    if (m_pending.isEmpty())
        return;
    const int first = int(m_rows.size());
    // The waiting rows take the numbers right after the shown ones: 10 shown and 3 waiting insert
    // rows 10 to 12.
    beginInsertRows(QModelIndex(), first, first + int(m_pending.size()) - 1);
    m_rows.append(std::move(m_pending));
    // Leaves the waiting list empty, whatever the move left in it.
    m_pending.clear();
    endInsertRows();
}

void TFileListModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_pending.clear();
    endResetModel();
}

TFileListModel::Row &TFileListModel::At(int row)
{
    // No range check: row must lie in 0 to Count() - 1; numbers past the shown rows index into the
    // waiting list.
    return row < m_rows.size() ? m_rows[row] : m_pending[row - m_rows.size()];
}

const TFileListModel::Row *TFileListModel::Find(int row) const
{
    // Unlike At, an out-of-range number gives null instead of a row.
    if (row < 0 || row >= Count())
        return nullptr;
    return row < m_rows.size() ? &m_rows.at(row) : &m_pending.at(row - m_rows.size());
}

void TFileListModel::RowChanged(int row)
{
    // Views do not know waiting rows, so a change to one needs no signal; it shows with its
    // current data when flushed.
    if (row >= 0 && row < m_rows.size())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TFileListModel::Sort(int column, bool bySize, bool descending)
{
    // Waiting rows join the list first, so the sort covers every row.
    Flush();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The row numbers 0, 1, ... are sorted instead of the rows, so each row's old number stays
    // known for moving indexes.
    QList<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    auto compare = [this, column, bySize](int a, int b) {
        const Row &x = m_rows.at(a);
        const Row &y = m_rows.at(b);
        if (bySize)
            return x.Size < y.Size ? -1 : (x.Size > y.Size ? 1 : 0);
        // A column that a row lacks compares as an empty text.
        return x.Texts.value(column).compare(y.Texts.value(column), Qt::CaseInsensitive);
    };
    // Descending turns the comparison round; equal rows keep their order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int result = compare(a, b);
        return descending ? result > 0 : result < 0;
    });
    QList<Row> sorted;
    sorted.reserve(m_rows.size());
    // newRow maps each old row number to its new one: order 2, 0, 1 gives newRow[2] = 0, newRow[0]
    // = 1, newRow[1] = 2.
    QList<int> newRow(m_rows.size());
    for (int i = 0; i < order.size(); ++i) {
        newRow[order.at(i)] = i;
        sorted.append(std::move(m_rows[order.at(i)]));
    }
    m_rows = std::move(sorted);
    // Selections and the current row follow their rows.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &each : from)
        to.append(index(newRow.at(each.row()), each.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int TFileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TFileListModel::columnCount(const QModelIndex &parent) const
{
    // At least one column, so a model without captions still shows its rows.
    return parent.isValid() ? 0 : qMax(1, m_captions.Count());
}

QVariant TFileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The tooltip repeats the cell text; a cell past the end of the row's Texts is empty.
        return row.Texts.value(index.column());
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(row.Icon) : QVariant();
    case Qt::CheckStateRole:
        return index.column() == 0 ? QVariant(row.Checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case AddressRole:
        return row.Address;
    case SizeRole:
        return row.Size;
    default:
        return QVariant();
    }
}

bool TFileListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the check box of the first column can be edited.
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || index.row() >= m_rows.size())
        return false;
    m_rows[index.row()].Checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_captions.Caption(section, orientation, role);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TFileListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    return m_captions.SetCaption(section, orientation, value, role);
}

QStringList TFileListModel::mimeTypes() const
{
    return {QStringLiteral("text/plain"), QStringLiteral("text/uri-list")};
}

QMimeData *TFileListModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &each : indexes) {
        // Each row arrives once per dragged column; it is kept once and, after sorting, the lines
        // follow list order.
        if (!rows.contains(each.row()))
            rows.append(each.row());
    }
    std::sort(rows.begin(), rows.end());
    QStringList addresses;
    QList<QUrl> urls;
    for (int row : rows) {
        const QString address = m_rows.value(row).Address;
        addresses.append(address);
        urls.append(QUrl(address));
    }
    auto *data = new QMimeData;
    data->setUrls(urls);
    data->setText(addresses.join(QLatin1Char('\n')));
    return data;
}

} // namespace SIVANO_EXPLORER_NS
