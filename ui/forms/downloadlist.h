#pragma once

#include "contract/headercaptions.h"

#include "ui/forms/listtree.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class TPluginDownload;
class TSProject;

// The controller's download with this serial, or null when it is gone.
TPluginDownload *findDownload(qint64 serial);

// One row of a download list: a download (by its serial id), a project, or
// a news group with the counters the group's downloads add to.
struct TDownloadNode
{
    enum TKind { RootRow, DownloadRow, ProjectRow, GroupRow };

    TKind Kind = RootRow;
    qint64 Download = 0;              // serial id of a download row
    QPointer<TSProject> Project;      // the project of a project row
    const TSProject *ProjectKey = nullptr;  // its key in the root's Projects, kept when it goes
    QString Caption;                  // the name of a news-group row (may be empty)
    // News group: sizes announced and bytes received by its downloads, and
    // how many of them completed. They only grow.
    qint64 GroupSize = 0;
    qint64 GroupDone = 0;
    qint32 GroupCompleted = 0;

    TDownloadNode *Parent = nullptr;
    std::vector<std::unique_ptr<TDownloadNode>> Children;
    // News-group children by caption, and project rows by project (root).
    QHash<QString, TDownloadNode *> Groups;
    QHash<const TSProject *, TDownloadNode *> Projects;

    // Position under the parent, valid below the parent's FreshRows.
    mutable int Row = 0;
    mutable int FreshRows = 0;
};

// The rows of one download list: downloads, optionally under a row for
// their project, news downloads under a row for their group. Rows keep the
// download's serial id and read the download through the controller when
// they are drawn, so a list never holds a download that has gone.
class TDownloadListModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum TColumn {
        colFile, colSize, colProgress, colSpeed, colLeft, colUrl, colDuration, colResumable, colDate,
        colDownloaded, colSizeLeft, colThreads, colRetry, colLogin, colProgression, colSizeByte,
        colSpeedByte, colSizeLeftByte, colProgressionByte, colPriority,
        ColumnCount
    };
    static constexpr int DefaultVisibleColumns = 6;

    explicit TDownloadListModel(QObject *parent = nullptr);
    ~TDownloadListModel() override;

    // The project row of project at the top level, added (expanded) when
    // missing; null for no project.
    TDownloadNode *FindProjectGroup(TSProject *project);
    // The news-group row named title under the project's row, or at the
    // top level without a project; added when missing. The caption is
    // matched exactly.
    TDownloadNode *FindNewsGroup(TSProject *project, const QString &title);
    // A new download row at the end of parent (null: the top level).
    TDownloadNode *AddDownloadRow(TDownloadNode *parent, qint64 serial);
    // Deletes the row, then every row above it that is left without
    // children.
    void DeleteRow(TDownloadNode *node);
    // Repaints the row and every row above it, on the next turn of the
    // event loop: a download reports many times between two paints, and a
    // change is told to the views once per turn.
    void RowChanged(TDownloadNode *node);
    // Tells the views now which rows changed.
    void FlushChanges();
    // Whether the view shows the children of a row (the top level: an
    // invalid index) at all; changes among rows nobody sees are not told,
    // as the view draws them afresh when they come into sight. Unset, every
    // change is told.
    void SetShowsChildren(std::function<bool(const QModelIndex &parent)> shows) { m_showsChildren = std::move(shows); }
    // Repaints every row.
    void AllChanged();

    QModelIndex IndexOf(const TDownloadNode *node, int column = 0) const;
    TDownloadNode *NodeOf(const QModelIndex &index) const;
    const TDownloadNode *Root() const { return &m_root; }
    // Whether a top-level row has children, so that the list shows lines
    // and buttons at its root.
    bool ShowsRootLines() const { return m_topGroups > 0; }

    // The percent a news-group row shows: completed children count 100,
    // unfinished ones their own percent.
    static int GroupPercent(const TDownloadNode *node);
    // The icon of a download's status in the state images; -1 for none.
    static int StateImageIndex(quint8 status, bool resumable);
    // The icon of a news-group row, from its children's statuses.
    static int GroupImageIndex(const TDownloadNode *node);
    // The text of a cell.
    static QString CellText(const TDownloadNode *node, int column);
    // The hint of a download row; empty for other rows.
    static QString Hint(const TDownloadNode *node);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // A project row was added and has its first child.
    void projectRowFilled(const QModelIndex &index);
    void rootLinesChanged(bool show);

private:
    TDownloadNode *addRow(TDownloadNode *parent, std::unique_ptr<TDownloadNode> node);
    void removeRow(TDownloadNode *node);
    static int rowOf(const TDownloadNode *node);

    void markChanged(const TDownloadNode *parent, int first, int last);

    TDownloadNode m_root;
    THeaderCaptions m_captions;
    int m_topGroups = 0;
    // Rows changed since the last flush: the first and last row per parent.
    QHash<const TDownloadNode *, QPair<int, int>> m_changed;
    QTimer *m_flush;
    std::function<bool(const QModelIndex &)> m_showsChildren;
    // A project row added for a download that is not in it yet.
    TDownloadNode *m_pendingProjectRow = nullptr;
};

// A download list: the model's rows with the program's list handling (see
// TListTree), the first six columns shown, a bar in the Progress column and
// the project rows opened as they appear.
class TDownloadTree : public TListTree
{
    Q_OBJECT

public:
    explicit TDownloadTree(QWidget *parent = nullptr);
    ~TDownloadTree() override;

    TDownloadListModel *Model() const { return m_model; }
    // The download row at index (any column); null for other rows.
    TDownloadNode *NodeAt(const QModelIndex &index) const { return m_model->NodeOf(index); }

    static constexpr int ProgressMinWidth = 50;

private:
    TDownloadListModel *m_model;
};
