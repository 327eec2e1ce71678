#pragma once

#include "contract/headercaptions.h"

#include "ui/forms/listtree.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

#include <vector>

class TSHistoryItem;

// One row of the History list: the item, the index of its icon in the
// list's images and the desktop's name for the file's type.
struct THistoryNode
{
    TSHistoryItem *Item = nullptr;
    qint32 IconIndex = -1;
    QString TypeName;
    QString FileName;  // the file-name part of the item's file, kept for sorting
};

// The rows of the History list. Items are held while they are in the
// history: the history tells of every item it takes out, except when the
// list's own delete command takes them, which deletes their rows itself.
// The type name and icon of a file are looked up once per extension; the
// icons of the type names met so far are the list's images, a type name's
// place in ExtIconCache being its icon's index.
class THistoryListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumn { colFile, colSize, colDate, colUrl, colProject, colDuration, colLogin, colSizeByte, colAvgSpeed, ColumnCount };
    static constexpr int DefaultVisibleColumns = 5;

    explicit THistoryListModel(QObject *parent = nullptr);
    ~THistoryListModel() override;

    // Empties the list, its images and the type cache.
    void Clear();
    // Replaces the rows by one per item, in this order (then sorted when a
    // sort column is set).
    void SetItems(const std::vector<TSHistoryItem *> &items);
    // A new row for item, at its sorted place; nothing when it has one.
    void AddItem(TSHistoryItem *item);
    void RemoveItem(const TSHistoryItem *item);
    void ItemChanged(const TSHistoryItem *item);

    int RowOf(const TSHistoryItem *item) const;
    TSHistoryItem *ItemAt(int row) const;
    TSHistoryItem *ItemAt(const QModelIndex &index) const;
    const THistoryNode *NodeAt(int row) const;

    // The images the rows' icon indexes point into.
    const QList<QIcon> &Icons() const { return m_icons; }
    const QHash<QString, int> &ExtIconCache() const { return m_typeIcons; }

    // The column sorted by, -1 for none, and its order.
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }
    // <0, 0 or >0 as a sorts before, with or after b by column, ascending.
    static int Compare(int column, const THistoryNode &a, const THistoryNode &b);
    static QString CellText(const THistoryNode &node, int column);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void iconsChanged();

private:
    THistoryNode makeNode(TSHistoryItem *item);
    bool lessThan(const THistoryNode &a, const THistoryNode &b) const;
    void sortRows();
    void indexRows() const;

    std::vector<THistoryNode> m_rows;
    THeaderCaptions m_captions;
    // Item -> row; rebuilt on the next look-up after rows moved.
    mutable QHash<const TSHistoryItem *, int> m_rowOf;
    mutable bool m_rowsIndexed = true;
    // Extension (lower case) -> its icon index and type name.
    QHash<QString, QPair<int, QString>> m_extensions;
    QHash<QString, int> m_typeIcons;
    QList<QIcon> m_icons;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// The History list: the program's list handling over the finished
// downloads, the first five columns shown. A click on a column heading
// sorts by it: ascending for a new column or after descending, else
// descending.
class THistoryTree : public TListTree
{
    Q_OBJECT

public:
    explicit THistoryTree(QWidget *parent = nullptr);
    ~THistoryTree() override;

    THistoryListModel *Model() const { return m_model; }
    // The selected items, in the list's order.
    QList<TSHistoryItem *> SelectedItems() const;
    // The header click: sorts by column.
    void HeaderClick(int column);

private:
    THistoryListModel *m_model;
};
