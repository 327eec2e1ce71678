/*
 * Holds the Projects list's rows and the tree that shows them. Rows are added and removed by the
 * controller's events. Repaints are gathered into one range of changed rows and told to the views
 * by a zero-interval single-shot timer, so a burst of changes costs one dataChanged. Each row
 * keeps its project both as a guarded pointer and as a plain key. After the project is destroyed,
 * cells read null and show nothing, while RowOf still finds the row for the removal.
 */
#include "ui/forms/projectlist.h"

#include "core/engine/project.h"
#include "core/engine/projects.h"
#include "core/sucker.h"
#include "ui/forms/progressdelegate.h"
#include "ui/forms/projectcells.h"

#include <QTimer>

#include <algorithm>

namespace {

// Whether the controller still lists the project; without a controller
// every project counts.
bool listed(const TSProject *project)
{
    // This is a linear scan of the controller's list, run once per added project.
    if (!Sucker || !Sucker->Projects)
        return true;
    for (int i = 0; i < Sucker->Projects->Count(); ++i) {
        if (Sucker->Projects->Items(i) == project)
            return true;
    }
    return false;
}

} // namespace

TProjectListModel::TProjectListModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_captions(this, {QStringLiteral("Name"), QStringLiteral("Downloaded"), QStringLiteral("Progress"),
                        QStringLiteral("Speed"), QStringLiteral("Files"), QStringLiteral("Files Downloaded"),
                        QStringLiteral("Total Files"), QStringLiteral("Files Left"), QStringLiteral("Login"),
                        QStringLiteral("Progression"), QStringLiteral("Downloaded Byte"), QStringLiteral("Speed Byte"),
                        QStringLiteral("Priority")})
    , m_flush(new QTimer(this))
{
    m_flush->setSingleShot(true);
    m_flush->setInterval(0);
    connect(m_flush, &QTimer::timeout, this, &TProjectListModel::FlushChanges);
}

TProjectListModel::~TProjectListModel() = default;

int TProjectListModel::RowOf(const TSProject *project) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).Key == project)
            return i;
    }
    return -1;
}

void TProjectListModel::ProjectAdded(TSProject *project)
{
    if (!project)
        return;
    // A repeated add only repaints the row, so a project never gets two rows.
    if (RowOf(project) >= 0) {
        ProjectChanged(project);
        return;
    }
    if (!listed(project))
        return;
    // New rows always go at the end, so rows keep the order the projects were announced in.
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(Row{project, project});
    endInsertRows();
}

void TProjectListModel::ProjectRemoved(TSProject *project)
{
    // RowOf matches the stored key, not the guarded pointer, so a destroyed project's row is still
    // found and removed.
    const int row = RowOf(project);
    if (row < 0)
        return;
    // Noted changes from this row on now belong to other rows: they are
    // told for the rest of the list.
    if (m_changedLast >= row)
        m_changedLast = int(m_rows.size()) - 2;
    if (m_changedFirst > m_changedLast)
        m_changedFirst = m_changedLast = -1;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

void TProjectListModel::ProjectChanged(TSProject *project)
{
    const int row = RowOf(project);
    if (row < 0)
        return;
    // A first of -1 means no range is open yet. Otherwise the range only widens: changes to rows 5
    // and then 2 give 2..5.
    m_changedFirst = m_changedFirst < 0 ? row : std::min(m_changedFirst, row);
    m_changedLast = std::max(m_changedLast, row);
    // While the timer is pending, later changes just join the range and the single flush reports
    // them all.
    if (!m_flush->isActive())
        m_flush->start();
}

void TProjectListModel::FlushChanges()
{
    // FlushChanges may also be called directly, so the pending timer is stopped to avoid a second,
    // empty flush.
    m_flush->stop();
    const int first = m_changedFirst;
    // The last row is clamped to the current row count. The range is reset before emitting, so a
    // change made by a receiver of dataChanged opens a new range.
    const int last = std::min(m_changedLast, int(m_rows.size()) - 1);
    m_changedFirst = m_changedLast = -1;
    if (first >= 0 && first <= last)
        emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

TSProject *TProjectListModel::ProjectAt(int row) const
{
    // QPointer::data gives null once the project is destroyed, so a row outlives its project
    // without pointing at freed memory.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).Project.data() : nullptr;
}

TSProject *TProjectListModel::ProjectAt(const QModelIndex &index) const
{
    // Indexes of other models are refused, so a proxy's index cannot be read as a row of this one.
    return index.isValid() && index.model() == this ? ProjectAt(index.row()) : nullptr;
}

QString TProjectListModel::CellText(const TSProject *p, int column)
{
    using V = TProjectValue;
    // Indexed by TColumn. The table has ColumnCount entries, and its order must follow the enum.
    static const V values[ColumnCount] = {V::Name, V::Downloaded, V::Progress, V::Speed, V::Files,
                                          V::FilesDownloaded, V::TotalFiles, V::FilesLeft, V::Login,
                                          V::Progress, V::DownloadedByte, V::SpeedByte, V::Priority};
    // A null project or a column outside 0..ColumnCount-1 gives empty text.
    if (!p || column < 0 || column >= ColumnCount)
        return QString();
    return ProjectValueText(p, values[column]);
}

int TProjectListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent has no rows or columns.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TProjectListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TProjectListModel::data(const QModelIndex &index, int role) const
{
    const TSProject *project = ProjectAt(index);
    if (!project)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(project, column);
    case Qt::TextAlignmentRole:
        if (column == colProgress)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case PercentRole:
        // The delegate draws a bar only where PercentRole gives a value, which here is the
        // Progress column.
        return column == colProgress ? QVariant(project->GetProgress()) : QVariant();
    case ImageIndexRole:
        // The state icon is given for the Name column only, so each row shows one icon.
        return column == colName ? QVariant(ProjectStateImageIndex(project->Status)) : QVariant();
    default:
        return QVariant();
    }
}

QVariant TProjectListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    // The Progress header is right-aligned to match its cells. Every other header request goes to
    // the caption store.
    if (role == Qt::TextAlignmentRole && section == colProgress)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return m_captions.Caption(section, orientation, role);
}

bool TProjectListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    return m_captions.SetCaption(section, orientation, value, role);
}

Qt::ItemFlags TProjectListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows are never edited and never have children.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

TProjectTree::TProjectTree(QWidget *parent)
    : TListTree(parent)
    , m_model(new TProjectListModel(this))
{
    setObjectName(QStringLiteral("ProjectTree"));
    setModel(m_model);
    // Tells the delegate which column gets the bar. It must match the column where the model
    // answers PercentRole.
    Delegate()->SetProgressColumn(TProjectListModel::colProgress);
    // Five default widths are given, one for each of the DefaultVisibleColumns.
    SetDefaultColumns(TProjectListModel::DefaultVisibleColumns, {200, 80, 90, 70, 70});
    SetMinimumColumnWidth(TProjectListModel::colProgress, ProgressMinWidth);
}

TProjectTree::~TProjectTree() = default;

QList<TSProject *> TProjectTree::SelectedProjects() const
{
    QList<TSProject *> projects;
    for (const QModelIndex &index : SelectedRows()) {
        // Selected rows whose project is already destroyed are left out.
        if (TSProject *project = m_model->ProjectAt(index))
            projects.append(project);
    }
    return projects;
}
