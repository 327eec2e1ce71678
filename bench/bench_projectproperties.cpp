// The project properties window's searches over a web project with 200,000
// queued addresses and 200,000 downloaded files, offscreen: each search
// once with a filter that matches nothing (every item is looked at) and
// once with an empty filter (the list fills to its 500 rows).
//
//     build/bin/bench_projectproperties [items]

#include "common/controllerscope.h"
#include "core/engine/history.h"
#include "core/engine/projects.h"
#include "core/engine/queue.h"
#include "ui/forms/projectproperties.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdio>

namespace {

// One search of the window: the page's search text, button and list by
// their names.
void timeSearch(const char *what, QWidget *window, const char *page, const char *listName, const QString &filter)
{
    const QString letter = QLatin1String(page);
    auto *text = window->findChild<QLineEdit *>(QStringLiteral("Search%1Text").arg(letter));
    auto *button = window->findChild<QPushButton *>(QStringLiteral("Search%1Button").arg(letter));
    auto *list = window->findChild<QTreeWidget *>(QLatin1String(listName));
    text->setText(filter);
    QElapsedTimer timer;
    timer.start();
    button->click();
    std::printf("%-40s %8.1f ms   %d rows\n", what, double(timer.nsecsElapsed()) / 1e6, list->topLevelItemCount());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int items = argc > 1 ? QByteArray(argv[1]).toInt() : 200000;

    ControllerScope scope;
    TSProject *project = scope->Projects->AddWeb();
    project->History->Limited = false;
    for (int i = 0; i < items; ++i) {
        project->Queue->AddNew()->SetUrl(QStringLiteral("http://www.example.com/queued/page%1.html").arg(i));
        TSHistoryItem *item = project->History->Add();
        item->SetUrl(QStringLiteral("http://www.example.com/done/file%1.zip").arg(i));
        item->Size = i;
    }
    QPointer<TfoProjectProperties> window = TfoProjectProperties::ShowProperties(project);
    timeSearch("downloaded, filter matching nothing", window, "Down", "DownList", QStringLiteral("no-such-text"));
    timeSearch("downloaded, empty filter (500 rows)", window, "Down", "DownList", QString());
    timeSearch("queue, filter matching nothing", window, "Q", "QueueList", QStringLiteral("no-such-text"));
    timeSearch("queue, empty filter (500 rows)", window, "Q", "QueueList", QString());
    delete window.data();
    return 0;
}
