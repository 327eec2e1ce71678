// The History page with a large history (100,000 items over about 2,000
// file extensions): filling "All Files", sorting by each column, and one
// new item arriving while "This Week" is shown. Runs offscreen.
#include "common/controllerscope.h"
#include "core/engine/history.h"
#include "ui/forms/historylist.h"
#include "ui/forms/historyview.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// With 2000 extensions, each extension has about 50 of the 100,000 items.
constexpr int DefaultItems = 100000;
constexpr int Extensions = 2000;

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    // Only set when the variable is unset or empty, so a caller can still choose a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // max keeps at least one item when the argument is zero, negative or not a number.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultItems;

    ControllerScope scope;
    // The whole history stays: no limit trims it.
    scope->History->Limited = false;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        TSHistoryItem *item = scope->History->Add();
        // The extension cycles by i % Extensions; for example, i = 2005 gives file2005.e5.
        item->Filename = QStringLiteral("/home/user/dl/file%1.e%2").arg(i).arg(i % Extensions);
        item->Url = QStringLiteral("http://host%1/path/file%2").arg(i % 97).arg(i);
        item->Project = QStringLiteral("Project %1").arg(i % 13);
        // Each item is 600 s older than the previous one, which makes six per hour and 144 per
        // day.
        item->Date = now.addSecs(-qint64(i) * 600);
        item->Size = qint64(i) * 7919 % 100000000;
        item->Duration = i % 300;
        // Only items where i is a multiple of 5 get a login, user0 to user6.
        item->Login = i % 5 ? QString() : QStringLiteral("user%1").arg(i % 7);
    }

    THistoryTree tree;
    tree.resize(1000, 700);
    tree.show();
    THistoryView view(&tree);
    view.HookController();

    QElapsedTimer timer;
    timer.start();
    view.ShowHistory(THistoryView::FilterAll);
    QApplication::processEvents();
    std::printf("fill All Files, %d items: %.1f ms\n", tree.Model()->rowCount(), ms(timer));

    // Each header click and its queued events are timed on their own, and start() restarts the
    // timer.
    for (int column = 0; column < THistoryListModel::ColumnCount; ++column) {
        timer.start();
        tree.HeaderClick(column);
        QApplication::processEvents();
        std::printf("sort by %s: %.1f ms\n",
                    qPrintable(tree.Model()->headerData(column, Qt::Horizontal).toString()), ms(timer));
    }

    view.ShowHistory(THistoryView::FilterWeek);
    QApplication::processEvents();
    // Added after This Week is shown, with only Date set near now among the time fields.
    TSHistoryItem *item = scope->History->Add();
    item->Filename = QStringLiteral("/home/user/dl/new.e7");
    item->Url = QStringLiteral("http://host/new");
    item->Date = now;
    timer.start();
    // Only this call is timed: the fields are already set and the view is already filled.
    item->Changed();
    const double add = ms(timer);
    std::printf("add one item while This Week shows %d rows: %.3f ms\n", tree.Model()->rowCount(), add);
    // The exit code is 0 only when the new item got a row in the shown model.
    return tree.Model()->RowOf(item) >= 0 ? 0 : 1;
}
