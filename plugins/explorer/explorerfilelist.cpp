#include "plugins/explorer/explorerfilelist.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace SIVANO_EXPLORER_NS {

namespace {

constexpr int AddressRole = Qt::UserRole + 1;
constexpr int SizeRole = Qt::UserRole + 2;

} // namespace

TExplorerFileList::TExplorerFileList(QWidget *parent)
    : QWidget(parent)
{
    m_model = new QStandardItemModel(this);
    m_details = new QTableView(this);
    m_details->setObjectName(QStringLiteral("DetailsView"));
    m_details->setModel(m_model);
    m_details->verticalHeader()->hide();
    m_details->verticalHeader()->setDefaultSectionSize(m_details->fontMetrics().height() + 4);
    m_details->horizontalHeader()->setHighlightSections(false);
    m_details->horizontalHeader()->setSectionsMovable(true);
    m_details->horizontalHeader()->setSectionsClickable(true);
    m_details->horizontalHeader()->setStretchLastSection(true);
    m_details->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_details->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_details->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_details->setWordWrap(false);
    m_details->setIconSize(QSize(16, 16));

    m_icons = new QListView(this);
    m_icons->setObjectName(QStringLiteral("IconsView"));
    m_icons->setModel(m_model);
    // Both views share the model and one selection.
    m_icons->setSelectionModel(m_details->selectionModel());
    m_icons->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_icons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->setWrapping(true);
    m_icons->setUniformItemSizes(true);

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_details);
    m_stack->addWidget(m_icons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    connect(m_details->horizontalHeader(), &QHeaderView::sectionClicked, this, &TExplorerFileList::SortByColumn);
    auto activated = [this](const QModelIndex &index) {
        if (index.isValid())
            emit RowActivated(index.row());
    };
    connect(m_details, &QAbstractItemView::activated, this, activated);
    connect(m_icons, &QAbstractItemView::activated, this, activated);
    SetStyle(vsReport);
}

void TExplorerFileList::SetColumns(const QStringList &captions, int sizeColumn)
{
    m_model->setColumnCount(int(captions.size()));
    m_model->setHorizontalHeaderLabels(captions);
    m_sizeColumn = sizeColumn;
}

int TExplorerFileList::ColumnCount() const
{
    return m_model->columnCount();
}

int TExplorerFileList::AddRow(const QStringList &texts, const QIcon &icon, const QString &address, qint64 byteSize)
{
    QList<QStandardItem *> items;
    for (int column = 0; column < qMax(1, m_model->columnCount()); ++column) {
        auto *item = new QStandardItem(texts.value(column));
        item->setEditable(false);
        items.append(item);
    }
    QStandardItem *name = items.first();
    name->setCheckable(true);
    name->setCheckState(Qt::Unchecked);
    name->setIcon(icon);
    name->setData(address, AddressRole);
    name->setData(byteSize, SizeRole);
    m_model->appendRow(items);
    return m_model->rowCount() - 1;
}

void TExplorerFileList::Clear()
{
    m_model->removeRows(0, m_model->rowCount());
}

int TExplorerFileList::RowCount() const
{
    return m_model->rowCount();
}

QStandardItem *TExplorerFileList::nameItem(int row) const
{
    return m_model->item(row, 0);
}

QString TExplorerFileList::Text(int row, int column) const
{
    const QStandardItem *item = m_model->item(row, column);
    return item ? item->text() : QString();
}

void TExplorerFileList::SetText(int row, int column, const QString &text)
{
    if (QStandardItem *item = m_model->item(row, column))
        item->setText(text);
}

QString TExplorerFileList::Address(int row) const
{
    const QStandardItem *item = nameItem(row);
    return item ? item->data(AddressRole).toString() : QString();
}

qint64 TExplorerFileList::ByteSize(int row) const
{
    const QStandardItem *item = nameItem(row);
    return item ? item->data(SizeRole).toLongLong() : 0;
}

void TExplorerFileList::SetByteSize(int row, qint64 size)
{
    if (QStandardItem *item = nameItem(row))
        item->setData(size, SizeRole);
}

bool TExplorerFileList::IsChecked(int row) const
{
    const QStandardItem *item = nameItem(row);
    return item && item->checkState() == Qt::Checked;
}

void TExplorerFileList::SetChecked(int row, bool checked)
{
    if (QStandardItem *item = nameItem(row))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int TExplorerFileList::FindAddress(const QString &address) const
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (Address(row) == address)
            return row;
    }
    return -1;
}

QList<int> TExplorerFileList::CheckedRows() const
{
    QList<int> rows;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (IsChecked(row))
            rows.append(row);
    }
    return rows;
}

QList<int> TExplorerFileList::SelectedRows() const
{
    // A selection made in an icon view covers the name column only, one
    // made in the details view every column: count each row once.
    QList<int> rows;
    for (const QModelIndex &index : m_details->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TExplorerFileList::CheckAll(bool checked)
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        SetChecked(row, checked);
}

void TExplorerFileList::CheckSelected()
{
    for (int row : SelectedRows())
        SetChecked(row, true);
}

void TExplorerFileList::SetStyle(ViewStyle style)
{
    m_style = style;
    switch (style) {
    case vsReport:
        m_stack->setCurrentWidget(m_details);
        break;
    case vsIcon:
        m_icons->setViewMode(QListView::IconMode);
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setIconSize(QSize(32, 32));
        m_icons->setGridSize(QSize(96, 64));
        m_icons->setWordWrap(true);
        m_stack->setCurrentWidget(m_icons);
        break;
    case vsSmallIcon:
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setIconSize(QSize(16, 16));
        m_icons->setGridSize(QSize(160, 20));
        m_icons->setWordWrap(false);
        m_stack->setCurrentWidget(m_icons);
        break;
    case vsList:
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setFlow(QListView::TopToBottom);
        m_icons->setIconSize(QSize(16, 16));
        m_icons->setGridSize(QSize(160, 20));
        m_icons->setWordWrap(false);
        m_stack->setCurrentWidget(m_icons);
        break;
    }
    // The list view forgets its wrapping when its mode changes.
    m_icons->setWrapping(true);
    m_icons->setMovement(QListView::Static);
    emit StyleChanged(style);
}

void TExplorerFileList::NextStyle()
{
    switch (m_style) {
    case vsIcon: SetStyle(vsSmallIcon); break;
    case vsSmallIcon: SetStyle(vsList); break;
    case vsList: SetStyle(vsReport); break;
    case vsReport: SetStyle(vsIcon); break;
    }
}

void TExplorerFileList::SetGridLines(bool on)
{
    m_details->setShowGrid(on);
}

QHeaderView *TExplorerFileList::Header() const
{
    return m_details->horizontalHeader();
}

bool TExplorerFileList::GridLines() const
{
    return m_details->showGrid();
}

void TExplorerFileList::SortByColumn(int column)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    SortDescending = column == m_sortColumn ? !SortDescending : false;
    m_sortColumn = column;
    m_details->horizontalHeader()->setSortIndicatorShown(true);
    m_details->horizontalHeader()->setSortIndicator(column, SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    sortRows();
}

void TExplorerFileList::sortRows()
{
    const int column = m_sortColumn;
    const bool bySize = column == m_sizeColumn;
    QList<QList<QStandardItem *>> rows;
    while (m_model->rowCount() > 0)
        rows.append(m_model->takeRow(0));
    auto compare = [column, bySize](const QList<QStandardItem *> &a, const QList<QStandardItem *> &b) {
        if (bySize) {
            const qint64 x = a.first()->data(SizeRole).toLongLong();
            const qint64 y = b.first()->data(SizeRole).toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return a.value(column)->text().compare(b.value(column)->text(), Qt::CaseInsensitive);
    };
    const bool descending = SortDescending;
    std::stable_sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
        const int order = compare(a, b);
        return descending ? order > 0 : order < 0;
    });
    for (const QList<QStandardItem *> &row : rows)
        m_model->appendRow(row);
}

} // namespace SIVANO_EXPLORER_NS
