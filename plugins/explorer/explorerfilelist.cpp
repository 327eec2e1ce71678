/*
 * A file list widget that shows one TFileListModel through a details table and an icon list,
 * stacked so that only one of them is visible. Both views share the model and the selection model,
 * so changing the style keeps the selection, and rows are addressed by model row number
 * throughout. Accessors check a row with the model's Find, write through At, and then call
 * RowChanged so the views repaint. Sorting on a header click and checking rows also go through the
 * model. Several accessors call the model's Flush before they read.
 */
#include "plugins/explorer/explorerfilelist.h"

#include "plugins/explorer/filelistmodel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace SIVANO_EXPLORER_NS {

TExplorerFileList::TExplorerFileList(QWidget *parent)
    : QWidget(parent)
{
    m_model = new TFileListModel(this);
    m_details = new QTableView(this);
    m_details->setObjectName(QStringLiteral("DetailsView"));
    m_details->setModel(m_model);
    m_details->verticalHeader()->hide();
    // Rows are one text line tall plus four pixels, so a 16-pixel line height gives 20-pixel rows.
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

    // A header click sorts, and activation in either view reports the row through RowActivated.
    connect(m_details->horizontalHeader(), &QHeaderView::sectionClicked, this, &TExplorerFileList::SortByColumn);
    auto activated = [this](const QModelIndex &index) {
        if (index.isValid())
            emit RowActivated(index.row());
    };
    connect(m_details, &QAbstractItemView::activated, this, activated);
    connect(m_icons, &QAbstractItemView::activated, this, activated);
    // Starting in report style also emits StyleChanged, before anyone can have connected to it.
    SetStyle(vsReport);
}

void TExplorerFileList::SetColumns(const QStringList &captions, int sizeColumn)
{
    m_model->SetColumns(captions);
    // sizeColumn is kept for sorting, where SortByColumn compares it with the clicked column.
    m_sizeColumn = sizeColumn;
}

int TExplorerFileList::ColumnCount() const
{
    return m_model->columnCount();
}

int TExplorerFileList::AddRow(const QStringList &texts, const QIcon &icon, const QString &address, qint64 byteSize)
{
    TFileListModel::Row row;
    row.Texts = texts;
    row.Icon = icon;
    row.Address = address;
    row.Size = byteSize;
    return m_model->Append(std::move(row));
}

void TExplorerFileList::Clear()
{
    m_model->Clear();
}

int TExplorerFileList::RowCount() const
{
    return m_model->Count();
}

QString TExplorerFileList::Text(int row, int column) const
{
    const TFileListModel::Row *found = m_model->Find(row);
    // Find answers null for a row the model does not hold, and these accessors then give an empty
    // default; a column past the row's texts also gives an empty string.
    return found ? found->Texts.value(column) : QString();
}

void TExplorerFileList::SetText(int row, int column, const QString &text)
{
    // Only columns the model declares can be written. A shorter row is padded with empty texts up
    // to column, so setting column 3 of a row with two texts adds two.
    if (!m_model->Find(row) || column < 0 || column >= m_model->columnCount())
        return;
    QStringList &texts = m_model->At(row).Texts;
    while (texts.size() <= column)
        texts.append(QString());
    texts[column] = text;
    m_model->RowChanged(row);
}

QString TExplorerFileList::Address(int row) const
{
    const TFileListModel::Row *found = m_model->Find(row);
    return found ? found->Address : QString();
}

qint64 TExplorerFileList::ByteSize(int row) const
{
    const TFileListModel::Row *found = m_model->Find(row);
    return found ? found->Size : 0;
}

void TExplorerFileList::SetByteSize(int row, qint64 size)
{
    if (!m_model->Find(row))
        return;
    m_model->At(row).Size = size;
    m_model->RowChanged(row);
}

bool TExplorerFileList::IsChecked(int row) const
{
    const TFileListModel::Row *found = m_model->Find(row);
    return found && found->Checked;
}

void TExplorerFileList::SetChecked(int row, bool checked)
{
    if (!m_model->Find(row))
        return;
    m_model->At(row).Checked = checked;
    m_model->RowChanged(row);
}

int TExplorerFileList::FindAddress(const QString &address) const
{
    // A linear search: the first row with that address wins, and -1 means none.
    for (int row = 0; row < m_model->Count(); ++row) {
        if (m_model->Find(row)->Address == address)
            return row;
    }
    return -1;
}

QList<int> TExplorerFileList::CheckedRows() const
{
    QList<int> rows;
    for (int row = 0; row < m_model->Count(); ++row) {
        if (m_model->Find(row)->Checked)
            rows.append(row);
    }
    return rows;
}

QList<int> TExplorerFileList::SelectedRows() const
{
    m_model->Flush();
    // A selection made in an icon view covers the name column only, one
    // made in the details view every column: count each row once.
    QList<int> rows;
    for (const QModelIndex &index : m_details->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows.append(index.row());
    }
    // Rows come back in ascending order, whatever order they were selected in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TExplorerFileList::CheckAll(bool checked)
{
    m_model->Flush();
    for (int row = 0; row < m_model->Count(); ++row)
        m_model->At(row).Checked = checked;
    // One dataChanged for column 0 and CheckStateRole covers every row. It is skipped on an empty
    // list, where index(-1, 0) would be invalid.
    if (m_model->Count() > 0)
        emit m_model->dataChanged(m_model->index(0, 0), m_model->index(m_model->Count() - 1, 0), {Qt::CheckStateRole});
}

void TExplorerFileList::CheckSelected()
{
    // Rows that are already checked stay checked, and no row is unchecked.
    for (int row : SelectedRows())
        SetChecked(row, true);
}

void TExplorerFileList::SetStyle(ViewStyle style)
{
    m_style = style;
    // Report shows the table. The other three styles reconfigure the single icon list and differ
    // in mode, flow, icon size and grid.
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
    // Emitted on every call, even when the style stays the same.
    emit StyleChanged(style);
}

void TExplorerFileList::NextStyle()
{
    // Cycles through icon, small icon, list and report, then back to icon.
    switch (m_style) {
    case vsIcon: SetStyle(vsSmallIcon); break;
    case vsSmallIcon: SetStyle(vsList); break;
    case vsList: SetStyle(vsReport); break;
    case vsReport: SetStyle(vsIcon); break;
    }
}

void TExplorerFileList::SetDragEnabled(bool on)
{
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_details), static_cast<QAbstractItemView *>(m_icons)}) {
        view->setDragEnabled(on);
        // Dragging only: neither view accepts drops.
        view->setDragDropMode(on ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
    }
}

void TExplorerFileList::SetGridLines(bool on)
{
    m_details->setShowGrid(on);
}

QHeaderView *TExplorerFileList::Header() const
{
    // Goes through DetailsView so that the model is flushed first.
    return DetailsView()->horizontalHeader();
}

QTableView *TExplorerFileList::DetailsView() const
{
    m_model->Flush();
    return m_details;
}

QListView *TExplorerFileList::IconsView() const
{
    m_model->Flush();
    return m_icons;
}

TFileListModel *TExplorerFileList::Model() const
{
    m_model->Flush();
    return m_model;
}

bool TExplorerFileList::GridLines() const
{
    return m_details->showGrid();
}

void TExplorerFileList::SortByColumn(int column)
{
    // A click outside the declared columns is ignored, and the order stays as it was.
    if (column < 0 || column >= m_model->columnCount())
        return;
    // A click on the sorted column flips the order, while another column starts ascending:
    // clicking columns 2, 2 and 3 sorts 2 up, then 2 down, then 3 up.
    SortDescending = column == m_sortColumn ? !SortDescending : false;
    m_sortColumn = column;
    m_details->horizontalHeader()->setSortIndicatorShown(true);
    m_details->horizontalHeader()->setSortIndicator(column, SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The second argument tells Sort whether this is the size column set by SetColumns.
    m_model->Sort(column, column == m_sizeColumn, SortDescending);
}

} // namespace SIVANO_EXPLORER_NS
