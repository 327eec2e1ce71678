// The download lists with 10,000 downloads spread over 100 projects and
// their news groups: adding them, one refresh of every row followed by one
// paint, and freeing them. Beside them, the same rows in a QTreeView over a
// QStandardItemModel, the stock way to show such a tree, doing the same
// three steps. Runs offscreen.
#include "common/fakedownload.h"
#include "core/downloadevents.h"
#include "core/engine/project.h"
#include "core/sucker.h"
#include "ui/forms/downloadlist.h"
#include "ui/forms/downloadviews.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int DownloadCount = 10000;
constexpr int ProjectCount = 100;
constexpr int GroupsPerProject = 5;
const QSize ListSize(1000, 700);

// Converts the timer's nanoseconds to fractional milliseconds: 2,500,000 ns becomes 2.5.
double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Milliseconds for each of the three timed phases. Both runs fill one so that main can print them
// side by side.
struct Figures
{
    double Add = 0;
    double Refresh = 0;
    double Free = 0;
};

QString urlOf(int i)
{
    return QStringLiteral("http://host/%1/file%2.bin").arg(i % ProjectCount).arg(i);
}

QString groupOf(int i)
{
    return QStringLiteral("alt.group.%1").arg(i % GroupsPerProject);
}

// The program's lists, fed through the controller's download events.
Figures ours(const std::vector<std::unique_ptr<TSProject>> &projects)
{
    Figures f;
    TDownloadViews views;
    TDownloadTree *shown = views.AllTree();
    shown->resize(ListSize);
    shown->show();
    // Lets the first show and layout finish before the timer starts, so they are not counted as
    // adding.
    QCoreApplication::processEvents();

    std::vector<FakeDownload *> downloads;
    downloads.reserve(DownloadCount);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < DownloadCount; ++i) {
        auto *d = new FakeDownload(urlOf(i));
        // Kind cycles through 0 to 3. The stock tree mirrors this by putting each row with i % 4
        // == 2 under a news-group row.
        d->Kind = quint8(i % 4);
        d->Project = projects[size_t(i % ProjectCount)].get();
        d->Values.insert(QStringLiteral("title"), groupOf(i));
        d->Size = 1000000;
        // Each download is handed to the controller, which is where the lists learn of it; the
        // vector keeps the pointers for the later phases.
        Sucker->Downloads->attach(d, nullptr);
        downloads.push_back(d);
    }
    // Runs inside the timed span, so any work the attaches queued counts toward Add.
    QCoreApplication::processEvents();
    f.Add = ms(timer);

    timer.restart();
    for (FakeDownload *d : downloads) {
        d->Received += 1000;
        d->Progress = int(d->Received * 100 / d->Size);
        d->Notifier->OnProgress(d->Received, d->Size);
    }
    // What the next turn of the event loop does: the lists hear which rows
    // changed, and the shown one paints.
    for (TDownloadTree *tree : views.Trees())
        tree->Model()->FlushChanges();
    // repaint() paints at once rather than scheduling, so the paint falls inside the Refresh
    // timing.
    shown->viewport()->repaint();
    f.Refresh = ms(timer);
    // Drains what is left after the timer is read, so it does not count toward Free.
    QCoreApplication::processEvents();

    timer.restart();
    for (FakeDownload *d : downloads)
        d->Free();
    // Inside the timed span, so work queued by each Free counts toward that phase.
    QCoreApplication::processEvents();
    f.Free = ms(timer);
    return f;
}

// The same tree in stock Qt: one row per download with its six shown texts,
// under project and news-group rows.
Figures stock()
{
    Figures f;
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("File"), QStringLiteral("Size"), QStringLiteral("Progress"),
                                     QStringLiteral("Speed"), QStringLiteral("Left"), QStringLiteral("URL")});
    QTreeView view;
    // With uniform heights the view does not ask every row for its size, which keeps the
    // comparison about the model and not row measuring.
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.resize(ListSize);
    view.show();
    QCoreApplication::processEvents();

    std::vector<QStandardItem *> rows;
    rows.reserve(DownloadCount);
    QHash<int, QStandardItem *> projectRows;
    QHash<QString, QStandardItem *> groupRows;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < DownloadCount; ++i) {
        const int p = i % ProjectCount;
        // QHash::value returns a null pointer for a missing key, which is the cue to create the
        // project row.
        QStandardItem *parent = projectRows.value(p);
        if (!parent) {
            parent = new QStandardItem(QStringLiteral("Project %1").arg(p));
            model.appendRow(parent);
            // Expanding each project row makes its download rows visible, so the paint has them to
            // draw.
            view.expand(parent->index());
            projectRows.insert(p, parent);
        }
        if (i % 4 == 2) {
            // Joins the project number and the group name so that equal group names under
            // different projects stay separate rows: i = 102 gives "2alt.group.2".
            const QString key = QString::number(p) + groupOf(i);
            QStandardItem *group = groupRows.value(key);
            if (!group) {
                group = new QStandardItem(groupOf(i));
                parent->appendRow(group);
                groupRows.insert(key, group);
            }
            parent = group;
        }
        QList<QStandardItem *> cells;
        // The six texts line up with the header columns. URL fills both File and URL, and Left is
        // empty.
        for (const QString &text : {urlOf(i), QStringLiteral("976.6 KB"), QStringLiteral("0%"), QStringLiteral("0 k"),
                                    QString(), urlOf(i)})
            cells << new QStandardItem(text);
        parent->appendRow(cells);
        // Only the first cell is kept. Its parent and row number find the other cells later.
        rows.push_back(cells.first());
    }
    QCoreApplication::processEvents();
    f.Add = ms(timer);

    timer.restart();
    for (QStandardItem *row : rows) {
        // Column 2 is Progress. It is looked up through the parent each time rather than stored.
        QStandardItem *progress = row->parent()->child(row->row(), 2);
        progress->setText(QStringLiteral("1%"));
    }
    view.viewport()->repaint();
    f.Refresh = ms(timer);
    QCoreApplication::processEvents();

    timer.restart();
    for (QStandardItem *row : rows) {
        QStandardItem *parent = row->parent();
        // row() is read fresh on every pass because each removal shifts the positions of later
        // siblings. Project and group rows are left in place.
        parent->removeRow(row->row());
    }
    QCoreApplication::processEvents();
    f.Free = ms(timer);
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    // A platform already chosen in the environment is kept. Only an unset one becomes offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // The home points at a fresh temporary directory before the controller is built. The directory
    // is removed when home goes out of scope at the end of main.
    qputenv("SIVANO_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    auto controller = std::make_unique<TSucker>();
    // ours() reaches the controller through this global.
    Sucker = controller.get();

    std::vector<std::unique_ptr<TSProject>> projects;
    for (int p = 0; p < ProjectCount; ++p) {
        // The projects outlive both runs, since every fake download points at one of them.
        projects.push_back(TSProject::Create(QStringLiteral("Web")));
        projects.back()->Name = QStringLiteral("Project %1").arg(p);
    }

    const Figures a = ours(projects);
    const Figures b = stock();
    std::printf("download lists: %d downloads over %d projects, news downloads in %d groups per project;\n"
                "the All list shown at %dx%d, the other four lists following\n",
                DownloadCount, ProjectCount, GroupsPerProject, ListSize.width(), ListSize.height());
    std::printf("%-34s %12s %22s\n", "", "Sivano", "QStandardItemModel");
    std::printf("%-34s %9.1f ms %19.1f ms\n", "add all", a.Add, b.Add);
    std::printf("%-34s %9.1f ms %19.1f ms\n", "refresh every row, then one paint", a.Refresh, b.Refresh);
    std::printf("%-34s %9.1f ms %19.1f ms\n", "free all", a.Free, b.Free);
    std::printf("(the stock tree is one list holding texts only; Sivano fills five lists and reads every cell\n"
                " from the live download when it is drawn)\n");

    // The global is cleared before the controller is destroyed, so it never points at a freed
    // object.
    Sucker = nullptr;
    controller.reset();
    return 0;
}
