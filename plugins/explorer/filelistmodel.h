#pragma once

#include "plugins/explorer/kitnamespace.h"

#include "contract/headercaptions.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QStringList>

namespace SIVANO_EXPLORER_NS {

// The rows of an explorer's file list. A listing or a page adds rows one by
// one, thousands at a time: added rows wait until the event loop runs (or
// anything reads the model) and then reach the views in one insertion.
class TFileListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int AddressRole = Qt::UserRole + 1;
    static constexpr int SizeRole = Qt::UserRole + 2;

    struct Row
    {
        QStringList Texts;
        QIcon Icon;
        QString Address;
        qint64 Size = 0;
        bool Checked = false;
    };

    explicit TFileListModel(QObject *parent = nullptr);

    void SetColumns(const QStringList &captions);
    // Adds a row; it shows once Flush runs. Returns its row number.
    int Append(Row row);
    // Hands the waiting rows to the views.
    void Flush();
    void Clear();
    int Count() const { return int(m_rows.size() + m_pending.size()); }
    // A row, waiting ones included; the caller flushes before changing it.
    Row &At(int row);
    const Row *Find(int row) const;
    // Tells the views a row changed.
    void RowChanged(int row);
    // Stable sort by one column: by size, or by text ignoring case.
    void Sort(int column, bool bySize, bool descending);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override;
    // Dragged rows carry their addresses, one a line, and as URLs.
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

private:
    THeaderCaptions m_captions;
    QList<Row> m_rows;
    QList<Row> m_pending;
    bool m_flushQueued = false;
};

} // namespace SIVANO_EXPLORER_NS
