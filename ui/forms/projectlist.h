#pragma once

#include "contract/headercaptions.h"

#include "ui/forms/listtree.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

class QTimer;
class TSProject;

// The rows of the Projects list: one per open project, in the order the
// projects were announced. A row holds its project through a guarded
// pointer, so a project destroyed without its removal event shows an
// empty row rather than freed memory.
class TProjectListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumn {
        colName, colDownloaded, colProgress, colSpeed, colFiles, colFilesDownloaded, colTotalFiles, colFilesLeft,
        colLogin, colProgression, colDownloadedByte, colSpeedByte, colPriority,
        ColumnCount
    };
    static constexpr int DefaultVisibleColumns = 5;

    explicit TProjectListModel(QObject *parent = nullptr);
    ~TProjectListModel() override;

    // The controller's project-added event, which also tells of changes: a
    // project without a row gets one, one with a row is repainted. A
    // project the controller no longer lists (it has just been closed) gets
    // no row.
    void ProjectAdded(TSProject *project);
    // The project-removed event: the project's row goes.
    void ProjectRemoved(TSProject *project);
    // Repaints the project's row on the next turn of the event loop: a
    // project changes with every block of bytes it receives.
    void ProjectChanged(TSProject *project);
    // Tells the views now which rows changed.
    void FlushChanges();

    // The row of project; -1 when it has none.
    int RowOf(const TSProject *project) const;
    TSProject *ProjectAt(const QModelIndex &index) const;
    TSProject *ProjectAt(int row) const;

    static QString CellText(const TSProject *project, int column);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Row
    {
        QPointer<TSProject> Project;
        const TSProject *Key;  // what the row was added for, kept when the project goes
    };
    QList<Row> m_rows;
    THeaderCaptions m_captions;
    int m_changedFirst = -1;
    int m_changedLast = -1;
    QTimer *m_flush;
};

// The Projects list: the program's list handling (TListTree) over the
// open projects, the first five columns shown and a bar in the Progress
// column, as in the download lists.
class TProjectTree : public TListTree
{
    Q_OBJECT

public:
    explicit TProjectTree(QWidget *parent = nullptr);
    ~TProjectTree() override;

    TProjectListModel *Model() const { return m_model; }
    // The selected projects, in the list's order.
    QList<TSProject *> SelectedProjects() const;

    static constexpr int ProgressMinWidth = 50;

private:
    TProjectListModel *m_model;
};
