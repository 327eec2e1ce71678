#pragma once

#include "plugins/explorer/kitnamespace.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QHeaderView;
class QListView;
class QStackedWidget;
class QTableView;

namespace SIVANO_EXPLORER_NS {

class TFileListModel;

// The file list of the FTP and web explorers: one list of rows shown in one
// of four views (details with columns, large icons, small icons, a list),
// with check boxes, several rows selectable, and per row a hidden address
// and a size in bytes. A click on a column header sorts by that column; the
// same column again flips SortDescending.
class TExplorerFileList : public QWidget
{
    Q_OBJECT

public:
    enum ViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

    explicit TExplorerFileList(QWidget *parent = nullptr);

    // Column captions; the first column is the row's name. The size column
    // sorts by the rows' byte sizes, every other column by its text
    // ignoring case.
    void SetColumns(const QStringList &captions, int sizeColumn);
    int ColumnCount() const;

    // Adds a row; texts are the columns' texts, the first one the name.
    // The icon should hold a 16 and a 32 pixel image.
    int AddRow(const QStringList &texts, const QIcon &icon, const QString &address, qint64 byteSize);
    void Clear();
    int RowCount() const;

    QString Text(int row, int column) const;
    void SetText(int row, int column, const QString &text);
    QString Address(int row) const;
    qint64 ByteSize(int row) const;
    void SetByteSize(int row, qint64 size);
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    // The first row whose address is exactly address; -1 when none.
    int FindAddress(const QString &address) const;

    QList<int> CheckedRows() const;   // in list order
    QList<int> SelectedRows() const;  // in list order
    void CheckAll(bool checked);
    void CheckSelected();

    ViewStyle Style() const { return m_style; }
    void SetStyle(ViewStyle style);
    // The view button: large icons, small icons, list, details, then large
    // icons again.
    void NextStyle();

    void SetGridLines(bool on);
    bool GridLines() const;
    // Rows can be dragged out of the list, carrying their addresses as
    // text (one a line) and as URLs.
    void SetDragEnabled(bool on);

    // Sorts as a click on the column's header does.
    void SortByColumn(int column);
    bool SortDescending = false;
    int SortColumn() const { return m_sortColumn; }

    // The views and the model; what was added so far is in them.
    QHeaderView *Header() const;
    QTableView *DetailsView() const;
    QListView *IconsView() const;
    TFileListModel *Model() const;

signals:
    // A row was double-clicked (or activated with Enter) in any view.
    void RowActivated(int row);
    void StyleChanged(TExplorerFileList::ViewStyle style);

private:
    TFileListModel *m_model = nullptr;
    QStackedWidget *m_stack = nullptr;
    QTableView *m_details = nullptr;
    QListView *m_icons = nullptr;
    ViewStyle m_style = vsReport;
    int m_sizeColumn = -1;
    int m_sortColumn = -1;
};

} // namespace SIVANO_EXPLORER_NS
