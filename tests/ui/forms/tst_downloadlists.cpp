#include "base/datecodec.h"
#include "common/controllerscope.h"
#include "common/fakedownload.h"
#include "contract/notifier.h"
#include "core/downloadevents.h"
#include "core/engine/project.h"
#include "core/engine/projects.h"
#include "core/engine/projectservices.h"
#include "core/engine/downloadnotifier.h"
#include "core/options.h"
#include "core/strings.h"
#include "ui/forms/detailslist.h"
#include "ui/forms/downloadlist.h"
#include "ui/forms/downloadviews.h"
#include "ui/forms/mainlists.h"
#include "ui/forms/progressdelegate.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

namespace {

using M = TDownloadListModel;

// The lists over a controller without plug-ins; downloads are fakes that
// keep their notifier as real ones do, so the controller follows them.
struct Lists
{
    ControllerScope scope;
    TDownloadViews views;

    FakeDownload *add(const QString &url, quint8 kind, TSProject *project = nullptr, const QString &title = {})
    {
        auto *d = new FakeDownload(url);
        d->Kind = kind;
        d->Project = project;
        if (!title.isNull())
            d->Values.insert(QStringLiteral("title"), title);
        scope->Downloads->attach(d, nullptr);
        return d;
    }
    static TNotifier *notifier(FakeDownload *d) { return d->Notifier; }
    TDownloadTree *tree(const QString &name) const
    {
        for (TDownloadTree *t : views.Trees()) {
            if (t->objectName() == name)
                return t;
        }
        return nullptr;
    }
    // The lists' rows as indented captions, one per row.
    static QStringList rows(const TDownloadTree *tree)
    {
        QStringList out;
        const std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int depth) {
            for (int r = 0; r < tree->Model()->rowCount(parent); ++r) {
                const QModelIndex i = tree->Model()->index(r, 0, parent);
                out << QString(depth * 2, QLatin1Char(' ')) + i.data().toString();
                walk(i, depth + 1);
            }
        };
        walk(QModelIndex(), 0);
        return out;
    }
};

std::unique_ptr<TSProject> project(const QString &name)
{
    auto p = TSProject::Create(QStringLiteral("Web"));
    p->Name = name;
    return p;
}

// Counts the cells a list draws.
struct CellCounter : TProgressDelegate
{
    using TProgressDelegate::TProgressDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++count;
        TProgressDelegate::paint(painter, option, index);
    }
    mutable int count = 0;
};

// Counts the paint events a widget gets.
struct PaintCounter : QObject
{
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int count = 0;
};

QString cell(const TDownloadTree *tree, const QModelIndex &row, int column)
{
    return tree->Model()->index(row.row(), column, row.parent()).data().toString();
}

} // namespace

class TestDownloadLists : public QObject
{
    Q_OBJECT

private slots:
    void topLevelDownloadComesAndGoes()
    {
        Lists l;
        FakeDownload *d = l.add(QStringLiteral("http://host/a.zip"), dkHttp);
        const QStringList expected = {QStringLiteral("http://host/a.zip")};
        QCOMPARE(Lists::rows(l.views.HttpTree()), expected);
        QCOMPARE(Lists::rows(l.views.AllTree()), expected);
        QVERIFY(Lists::rows(l.views.MiscTree()).isEmpty());
        QVERIFY(!l.views.AllTree()->rootIsDecorated());

        // A project download brings root lines, which go with its row.
        auto p = project(QStringLiteral("Site"));
        FakeDownload *inProject = l.add(QStringLiteral("http://host/b.zip"), dkHttp, p.get());
        QVERIFY(l.views.AllTree()->rootIsDecorated());
        QVERIFY(l.views.HttpTree()->rootIsDecorated());
        inProject->Free();
        QVERIFY(!l.views.AllTree()->rootIsDecorated());
        QVERIFY(!l.views.HttpTree()->rootIsDecorated());

        d->Free();
        QVERIFY(Lists::rows(l.views.HttpTree()).isEmpty());
        QVERIFY(Lists::rows(l.views.AllTree()).isEmpty());
        QVERIFY(!l.views.Notifier(1));
    }

    void listsByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("list");
        QTest::newRow("http") << int(dkHttp) << QStringLiteral("HttpTree");
        QTest::newRow("ftp") << int(dkFtp) << QStringLiteral("FtpTree");
        QTest::newRow("news") << int(dkNews) << QStringLiteral("NntpTree");
        QTest::newRow("other") << int(dkOther) << QStringLiteral("MiscTree");
        QTest::newRow("unknown kind") << 9 << QStringLiteral("MiscTree");
    }
    void listsByKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, list);
        Lists l;
        FakeDownload *d = l.add(QStringLiteral("x://h/f"), quint8(kind));
        for (TDownloadTree *tree : l.views.Trees()) {
            const bool shows = tree->objectName() == list || tree->objectName() == QLatin1String("AllTree");
            QCOMPARE(tree->Model()->rowCount() > 0, shows);
        }
        d->Free();
    }

    void projectRowGoesWithItsLastDownload()
    {
        Lists l;
        auto p = project(QStringLiteral("Site"));
        FakeDownload *a = l.add(QStringLiteral("http://host/a"), dkHttp, p.get());
        FakeDownload *b = l.add(QStringLiteral("http://host/b"), dkHttp, p.get());
        const QStringList expected = {QStringLiteral("Site"), QStringLiteral("  http://host/a"),
                                      QStringLiteral("  http://host/b")};
        QCOMPARE(Lists::rows(l.views.HttpTree()), expected);
        QCOMPARE(Lists::rows(l.views.AllTree()), expected);
        QVERIFY(l.views.HttpTree()->isExpanded(l.views.HttpTree()->Model()->index(0, 0)));
        a->Free();
        QCOMPARE(Lists::rows(l.views.HttpTree()), QStringList({QStringLiteral("Site"), QStringLiteral("  http://host/b")}));
        b->Free();
        QVERIFY(Lists::rows(l.views.HttpTree()).isEmpty());
        QVERIFY(Lists::rows(l.views.AllTree()).isEmpty());
        // The next download of the project makes its row again.
        FakeDownload *c = l.add(QStringLiteral("http://host/c"), dkHttp, p.get());
        QCOMPARE(Lists::rows(l.views.HttpTree()).size(), 2);
        c->Free();
    }

    void newsGroupsCountTheirDownloads()
    {
        Lists l;
        auto p = project(QStringLiteral("News"));
        const QString group = QStringLiteral("alt.binaries.x");
        QList<FakeDownload *> done;
        for (int i = 0; i < 3; ++i)
            done << l.add(QStringLiteral("news://h/%1").arg(i), dkNews, p.get(), group);
        FakeDownload *running = l.add(QStringLiteral("news://h/3"), dkNews, p.get(), group);
        const QStringList expected = {QStringLiteral("News"), QStringLiteral("  alt.binaries.x"),
                                      QStringLiteral("    news://h/0"), QStringLiteral("    news://h/1"),
                                      QStringLiteral("    news://h/2"), QStringLiteral("    news://h/3")};
        QCOMPARE(Lists::rows(l.views.NntpTree()), expected);
        QCOMPARE(Lists::rows(l.views.AllTree()), expected);

        for (FakeDownload *d : done) {
            Lists::notifier(d)->OnSize(1000);
            Lists::notifier(d)->OnData(1000);
            d->Status = dsDone;
            Lists::notifier(d)->OnStatus(dsDone);
            d->Free();
        }
        for (TDownloadTree *tree : {l.views.NntpTree(), l.views.AllTree()}) {
            const TDownloadNode *node = tree->NodeAt(tree->Model()->index(0, 0, tree->Model()->index(0, 0)));
            QCOMPARE(node->Kind, TDownloadNode::GroupRow);
            QCOMPARE(node->GroupCompleted, 3);
            QCOMPARE(node->GroupSize, 3000);
            QCOMPARE(node->GroupDone, 3000);
        }
        running->Free();
        QVERIFY(Lists::rows(l.views.NntpTree()).isEmpty());
        // The All list drops the project row of the news download as well.
        QVERIFY(Lists::rows(l.views.AllTree()).isEmpty());
        QVERIFY(!l.views.AllTree()->rootIsDecorated());
    }

    void newsWithoutTitleOrProject()
    {
        Lists l;
        FakeDownload *untitled = l.add(QStringLiteral("news://h/a"), dkNews, nullptr, QString());
        FakeDownload *same = l.add(QStringLiteral("news://h/b"), dkNews, nullptr, QStringLiteral(""));
        FakeDownload *other = l.add(QStringLiteral("news://h/c"), dkNews, nullptr, QStringLiteral("Alt.X"));
        FakeDownload *cased = l.add(QStringLiteral("news://h/d"), dkNews, nullptr, QStringLiteral("alt.x"));
        // Captions match exactly: the empty title makes one group, the two
        // spellings two.
        const QStringList expected = {QString(), QStringLiteral("  news://h/a"), QStringLiteral("  news://h/b"),
                                      QStringLiteral("Alt.X"), QStringLiteral("  news://h/c"),
                                      QStringLiteral("alt.x"), QStringLiteral("  news://h/d")};
        QCOMPARE(Lists::rows(l.views.NntpTree()), expected);
        for (FakeDownload *d : {untitled, same, other, cased})
            d->Free();
        QVERIFY(Lists::rows(l.views.AllTree()).isEmpty());
    }

    void groupCells()
    {
        Lists l;
        FakeDownload *a = l.add(QStringLiteral("news://h/a"), dkNews, nullptr, QStringLiteral("g"));
        FakeDownload *b = l.add(QStringLiteral("news://h/b"), dkNews, nullptr, QStringLiteral("g"));
        TDownloadTree *tree = l.views.NntpTree();
        const QModelIndex group = tree->Model()->index(0, 0);
        TDownloadNode *node = tree->NodeAt(group);

        // Two completed children gone, one unfinished at 50 %: (200 + 50) div 3.
        node->GroupCompleted = 2;
        a->Progress = 50;
        b->Status = dsDone;
        QCOMPARE(cell(tree, group, M::colProgress), QStringLiteral("83%"));
        QCOMPARE(tree->Model()->index(0, M::colProgress).data(PercentRole).toInt(), 83);
        QCOMPARE(cell(tree, group, M::colProgressionByte), QStringLiteral("83"));

        // Sizes past 2 GiB stay positive.
        const qint64 part = qint64(1536) * 1024 * 1024;
        Lists::notifier(a)->OnSize(part);
        Lists::notifier(b)->OnSize(part);
        QCOMPARE(cell(tree, group, M::colSizeByte), QString::number(qint64(3) * 1024 * 1024 * 1024));
        QCOMPARE(cell(tree, group, M::colSize), l.scope->FormatSize(qint64(3) * 1024 * 1024 * 1024));

        // Sums over the children; the time left is the longest, "-" when none.
        QCOMPARE(cell(tree, group, M::colLeft), QStringLiteral("-"));
        a->SecondsLeft = 61;
        b->SecondsLeft = 5;
        a->Threads = 2;
        b->Threads = 3;
        a->Size = 1000;
        a->Received = 1200;
        b->Size = 1000;
        b->Received = 400;
        QCOMPARE(cell(tree, group, M::colLeft), QStringLiteral("01m01s"));
        QCOMPARE(cell(tree, group, M::colThreads), QStringLiteral("5"));
        QCOMPARE(cell(tree, group, M::colSizeLeftByte), QStringLiteral("600"));
        QCOMPARE(cell(tree, group, M::colResumable), Strings::False);
        QCOMPARE(cell(tree, group, M::colUrl), QString());

        // A download that received more than its size has nothing left.
        const QModelIndex first = tree->Model()->index(0, 0, group);
        QCOMPARE(cell(tree, first, M::colSizeLeftByte), QStringLiteral("0"));
        QCOMPARE(cell(tree, first, M::colSizeLeft), QString());
        a->Free();
        b->Free();
    }

    void downloadAndProjectCells()
    {
        Lists l;
        auto p = project(QStringLiteral("Site"));
        p->Username = QStringLiteral("joe");
        p->CurrentSize = 5000;
        FakeDownload *d = l.add(QStringLiteral("http://host/f.bin"), dkHttp, p.get());
        d->Name = QStringLiteral("f.bin");
        d->Size = 2048;
        d->Received = 1024;
        d->Progress = 50;
        d->Resumable = 1;
        d->RetryCount = 2;
        d->Priority = 3;
        d->User = QStringLiteral("ann");
        d->Duration = 3661;
        TDownloadTree *tree = l.views.HttpTree();
        const QModelIndex projectRow = tree->Model()->index(0, 0);
        const QModelIndex row = tree->Model()->index(0, 0, projectRow);
        QCOMPARE(cell(tree, row, M::colFile), QStringLiteral("f.bin"));
        QCOMPARE(cell(tree, row, M::colProgress), QStringLiteral("50%"));
        QCOMPARE(cell(tree, row, M::colUrl), QStringLiteral("http://host/f.bin"));
        QCOMPARE(cell(tree, row, M::colDuration), QStringLiteral("1h01m01s"));
        QCOMPARE(cell(tree, row, M::colResumable), Strings::True);
        QCOMPARE(cell(tree, row, M::colSizeLeftByte), QStringLiteral("1024"));
        QCOMPARE(cell(tree, row, M::colProgressionByte), QStringLiteral("1024"));
        QCOMPARE(cell(tree, row, M::colRetry), QStringLiteral("2"));
        QCOMPARE(cell(tree, row, M::colLogin), QStringLiteral("ann"));
        QCOMPARE(cell(tree, row, M::colPriority), Strings::PriorNormal);
        QCOMPARE(cell(tree, projectRow, M::colFile), QStringLiteral("Site"));
        QCOMPARE(cell(tree, projectRow, M::colSizeByte), QStringLiteral("5000"));
        QCOMPARE(cell(tree, projectRow, M::colLogin), QStringLiteral("joe"));
        QCOMPARE(cell(tree, projectRow, M::colUrl), QString());
        QVERIFY(!projectRow.data(ImageIndexRole).isValid() || projectRow.data(ImageIndexRole).toInt() < 0);

        // The hint fills every field, in any case.
        Strings::HintDownload = QStringLiteral("%NAME% %name% @%Url%@ %file%|%size%|%done%|%speed%");
        QCOMPARE(row.data(Qt::ToolTipRole).toString(),
                 QStringLiteral("f.bin f.bin @http://host/f.bin@ |") + l.scope->FormatSize(2048) + QLatin1Char('|')
                     + l.scope->FormatSize(1024) + QLatin1Char('|') + l.scope->FormatSpeed(0));
        Strings::HintDownload = QStringLiteral("Name: %name%\r\nURL: %url%\r\nFile: %file%\r\nSize: %size%\r\nDownloaded: %done%\r\nSpeed: %speed%");
        QVERIFY(projectRow.data(Qt::ToolTipRole).toString().isEmpty());
        d->Free();
    }

    // A login in an address stays off the screen, in the URL column as in
    // the details panel, as the properties window and the log keep it off.
    // A priority the list has no name for (the default 100) shows as the
    // Normal it is queued as; the server's date shows in its column.
    void cellsShowWhatTheListKnows_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shownUrl");
        QTest::addColumn<int>("priority");
        QTest::addColumn<QString>("shownPriority");
        QTest::newRow("password") << "http://ann:s3cret@host/f.bin" << "http://host/f.bin" << 100 << Strings::PriorNormal;
        QTest::newRow("login alone") << "ftp://ann@host/f.bin" << "ftp://host/f.bin" << 255 << Strings::PriorNormal;
        QTest::newRow("password with @") << "http://ann:p@ss@host:81/f" << "http://host:81/f" << 4 << Strings::PriorAbove;
        QTest::newRow("no login") << "http://host/a@b" << "http://host/a@b" << 0 << Strings::PriorUndef;
    }
    void cellsShowWhatTheListKnows()
    {
        QFETCH(QString, url);
        QFETCH(QString, shownUrl);
        QFETCH(int, priority);
        QFETCH(QString, shownPriority);
        Lists l;
        FakeDownload *d = l.add(url, url.startsWith(QLatin1String("ftp")) ? dkFtp : dkHttp);
        d->Name = QStringLiteral("f.bin");
        d->Priority = quint8(priority);
        const QDateTime date(QDate(2026, 3, 4), QTime(5, 6, 7));
        d->RemoteDate = DateCodec::toDays(date);
        TDownloadTree *tree = url.startsWith(QLatin1String("ftp")) ? l.views.FtpTree() : l.views.HttpTree();
        const QModelIndex row = tree->Model()->index(0, 0);
        QCOMPARE(cell(tree, row, M::colUrl), shownUrl);
        QCOMPARE(cell(tree, row, M::colPriority), shownPriority);
        QCOMPARE(cell(tree, row, M::colDate), QLocale::system().toString(date, QLocale::ShortFormat));
        tree->setCurrentIndex(row);
        QCOMPARE(l.views.DetailsList()->Lines().value(0), QStringLiteral("f.bin - ") + shownUrl);
        d->Free();
    }

    // A download that failed or was refused tells why in its row's hint:
    // its last status line marked as a failure.
    void failedDownloadHintSaysWhy()
    {
        Lists l;
        FakeDownload *d = l.add(QStringLiteral("http://host/f.bin"), dkHttp);
        d->Values.insert(QStringLiteral("status=0"), QStringLiteral("<first try: no answer"));
        d->Values.insert(QStringLiteral("status=1"), QStringLiteral("<The file is not on the server: 404"));
        d->Values.insert(QStringLiteral("status=2"), QStringLiteral("=a remark"));
        const QModelIndex row = l.views.HttpTree()->Model()->index(0, 0);
        for (const quint8 status : {dsFailed, dsStopped}) {
            d->ReportStatus(status);
            QVERIFY(row.data(Qt::ToolTipRole).toString().endsWith(QStringLiteral("\r\nThe file is not on the server: 404")));
        }
        d->ReportStatus(dsPaused);
        QVERIFY(!row.data(Qt::ToolTipRole).toString().contains(QStringLiteral("404")));
        d->Free();
    }

    void stateIcons_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("resumable");
        QTest::addColumn<int>("icon");
        QTest::newRow("waiting") << 0 << true << 3;
        QTest::newRow("running resumable") << 1 << true << 0;
        QTest::newRow("running") << 1 << false << 5;
        QTest::newRow("paused") << 2 << false << 2;
        QTest::newRow("done") << 3 << false << 4;
        QTest::newRow("stopped") << 4 << false << 1;
        QTest::newRow("failed") << 5 << false << 1;
        QTest::newRow("high bit") << (0x80 | 2) << false << 2;
        QTest::newRow("unknown") << 6 << false << -1;
    }
    void stateIcons()
    {
        QFETCH(int, status);
        QFETCH(bool, resumable);
        QFETCH(int, icon);
        QCOMPARE(M::StateImageIndex(quint8(status), resumable), icon);
    }

    void groupIcon_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("icon");
        QTest::newRow("one running") << QList<int>{3, 1, 0} << 5;
        QTest::newRow("waiting over done") << QList<int>{3, 3, 0} << 3;
        QTest::newRow("paused stays") << QList<int>{2, 4} << 2;
        QTest::newRow("all done") << QList<int>{3, 3} << 4;
    }
    void groupIcon()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(int, icon);
        Lists l;
        QList<FakeDownload *> downloads;
        for (int s : statuses) {
            FakeDownload *d = l.add(QStringLiteral("news://h/%1").arg(downloads.size()), dkNews, nullptr, QStringLiteral("g"));
            d->Status = quint8(s);
            d->Resumable = 1;
            downloads << d;
        }
        QCOMPARE(l.views.NntpTree()->Model()->index(0, 0).data(ImageIndexRole).toInt(), icon);
        for (FakeDownload *d : downloads)
            d->Free();
    }

    void repaintsRowAndAncestors()
    {
        Lists l;
        auto p = project(QStringLiteral("N"));
        FakeDownload *d = l.add(QStringLiteral("news://h/a"), dkNews, p.get(), QStringLiteral("g"));
        FakeDownload *e = l.add(QStringLiteral("news://h/b"), dkNews, p.get(), QStringLiteral("g"));
        TDownloadTree *tree = l.views.NntpTree();
        TDownloadListModel *model = tree->Model();
        tree->show();
        tree->expandAll();
        model->FlushChanges();
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        Lists::notifier(d)->OnProgress(1, 2);
        Lists::notifier(e)->OnProgress(1, 2);
        Lists::notifier(d)->OnProgress(2, 2);
        QVERIFY(changed.isEmpty());
        // Told on the next turn of the event loop, once per parent: both
        // downloads, their group and its project, every column.
        QTRY_COMPARE(changed.size(), 3);
        QStringList told;
        for (const QList<QVariant> &signal : changed) {
            const QModelIndex from = signal.at(0).toModelIndex();
            const QModelIndex to = signal.at(1).toModelIndex();
            QCOMPARE(from.column(), 0);
            QCOMPARE(to.column(), M::ColumnCount - 1);
            told << from.data().toString() + QStringLiteral("..") + to.siblingAtColumn(0).data().toString();
        }
        told.sort();
        QCOMPARE(told, QStringList({QStringLiteral("N..N"), QStringLiteral("g..g"),
                                    QStringLiteral("news://h/a..news://h/b")}));

        // A row removed meanwhile widens the change to the whole parent.
        Lists::notifier(e)->OnProgress(2, 2);
        d->Free();
        changed.clear();
        model->FlushChanges();
        QCOMPARE(changed.size(), 3);

        // Rows out of sight are drawn afresh when they come into sight.
        tree->collapse(model->index(0, 0, model->index(0, 0)));
        changed.clear();
        Lists::notifier(e)->OnProgress(1, 2);
        model->FlushChanges();
        QCOMPARE(changed.size(), 2);
        tree->hide();
        changed.clear();
        Lists::notifier(e)->OnProgress(1, 2);
        model->FlushChanges();
        QVERIFY(changed.isEmpty());
        e->Free();
        changed.clear();
        model->FlushChanges();
        QVERIFY(changed.isEmpty());
    }

    void detailsPanelFollowsTheFocusedDownload()
    {
        Lists l;
        FakeDownload *d = l.add(QStringLiteral("http://host/a"), dkHttp);
        d->Name = QStringLiteral("a");
        d->Values.insert(QStringLiteral("status=0"), QStringLiteral(">GET /a"));
        d->Values.insert(QStringLiteral("status=1"), QStringLiteral("<200 OK"));
        d->Values.insert(QStringLiteral("status=3"), QStringLiteral("not shown: status=2 is empty"));
        FakeDownload *other = l.add(QStringLiteral("http://host/b"), dkHttp);
        TDownloadTree *tree = l.views.HttpTree();
        TDetailsList *details = l.views.DetailsList();
        tree->setCurrentIndex(tree->Model()->index(0, 0));
        QCOMPARE(details->Lines(), QStringList({QStringLiteral("a - http://host/a"), QStringLiteral(">GET /a"),
                                                QStringLiteral("<200 OK")}));
        Lists::notifier(d)->OnLog(QStringLiteral("=done"));
        QCOMPARE(details->Lines().last(), QStringLiteral("=done"));
        QCOMPARE(details->currentItem()->text(0), QStringLiteral("=done"));
        // Another download's log and the removal of another row change nothing.
        Lists::notifier(other)->OnLog(QStringLiteral("other"));
        other->Free();
        QCOMPARE(details->Lines().size(), 4);
        QCOMPARE(details->Serial(), l.scope->Downloads->serial(d));
        d->Free();
        QVERIFY(details->Lines().isEmpty());
        QCOMPARE(details->Serial(), 0);
    }

    void logLinesAreLoggedAsDetail()
    {
        Lists l;
        l.scope->Options->SetBool(optUseLog, true);
        l.scope->Options->SetBool(optDetailLog, true);
        FakeDownload *d = l.add(QStringLiteral("http://host/a"), dkHttp);
        Lists::notifier(d)->OnLog(QStringLiteral("connected to host"));
        QVERIFY(l.scope.log().contains(QStringLiteral("connected to host")));
        d->Free();
    }

    void detailLineDrawing_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("received") << QStringLiteral("<x") << QColor(0xFF, 0xC0, 0xC0) << QStringLiteral("x");
        QTest::newRow("sent") << QStringLiteral(">x") << QColor(0xC0, 0xFF, 0xC0) << QStringLiteral("x");
        QTest::newRow("remark") << QStringLiteral("=x") << QColor(0x6F, 0xD7, 0xF5) << QStringLiteral("x");
        QTest::newRow("plain") << QStringLiteral("x") << QColor(0x6F, 0xD7, 0xF5) << QStringLiteral("x");
    }
    void detailLineDrawing()
    {
        QFETCH(QString, line);
        QFETCH(QColor, background);
        QFETCH(QString, drawn);
        QCOMPARE(TDetailsList::LineColor(line), background);
        TDetailsList list;
        QCOMPARE(TDetailsList::DrawnText(line, list.fontMetrics(), 500), drawn);

        // Drawn through the list's own painting: the colour fills the line
        // and the marker character is not there.
        list.resize(200, 60);
        list.AppendLine(line);
        QStyleOptionViewItem option;
        option.initFrom(&list);
        option.rect = QRect(0, 0, 100, 20);
        option.font = list.font();
        QImage image(100, 20, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            list.itemDelegate()->paint(&painter, option, list.model()->index(0, 0));
        }
        QCOMPARE(image.pixelColor(99, 0), background);
        QImage reference(100, 20, QImage::Format_RGB32);
        reference.fill(background);
        {
            QPainter painter(&reference);
            painter.setFont(list.font());
            painter.setPen(Qt::black);
            painter.drawText(QRect(2, 0, 98, 20), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, drawn);
        }
        QCOMPARE(image, reference);
    }

    void longDetailLinesAreCut()
    {
        TDetailsList list;
        const QFontMetrics metrics = list.fontMetrics();
        const QString line = QStringLiteral("<") + QString(300, QLatin1Char('w'));
        const QString drawn = TDetailsList::DrawnText(line, metrics, 98);
        QVERIFY(metrics.horizontalAdvance(drawn) <= 98);
        QVERIFY(metrics.horizontalAdvance(drawn + QLatin1Char('w')) > 98);
        QVERIFY(!drawn.contains(QLatin1Char('<')));
        list.resize(300, 100);
        list.show();
        QCOMPARE(list.columnWidth(0), 300 - TDetailsList::ColumnMargin);
    }

    void deleteKeyIsTheListsCommand()
    {
        Lists l;
        FakeDownload *d = l.add(QStringLiteral("http://host/a"), dkHttp);
        TDownloadTree *tree = l.views.HttpTree();
        QSignalSpy requested(tree, &TListTree::deleteRequested);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(tree, &press);
        QCOMPARE(requested.size(), 1);
        QVERIFY(press.isAccepted());
        d->Free();
    }

    void rightAndMiddleClicksSelect()
    {
        Lists l;
        FakeDownload *a = l.add(QStringLiteral("http://host/a"), dkHttp);
        FakeDownload *b = l.add(QStringLiteral("http://host/b"), dkHttp);
        TDownloadTree *tree = l.views.HttpTree();
        tree->resize(600, 200);
        tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(tree));
        const QModelIndex second = tree->Model()->index(1, 0);
        QTest::mousePress(tree->viewport(), Qt::RightButton, {}, tree->visualRect(second).center());
        QCOMPARE(tree->SelectedRows(), QModelIndexList({second}));
        const QModelIndex first = tree->Model()->index(0, 0);
        QTest::mousePress(tree->viewport(), Qt::MiddleButton, {}, tree->visualRect(first).center());
        QCOMPARE(tree->SelectedRows(), QModelIndexList({first}));
        a->Free();
        b->Free();
    }

    void changesAreDrawnOnceASecond()
    {
        Lists l;
        TDownloadTree *tree = l.views.HttpTree();
        auto *cells = new CellCounter(tree);
        tree->setItemDelegate(cells);
        tree->resize(600, 300);
        tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(tree));

        // A crawl's stream of downloads: added, changing, finishing.
        QElapsedTimer clock;
        clock.start();
        std::vector<FakeDownload *> downloads;
        for (int i = 0; i < 40; ++i) {
            downloads.push_back(l.add(QStringLiteral("http://host/%1").arg(i), dkHttp));
            Lists::notifier(downloads.back())->OnProgress(1, 2);
            if (i % 2)
                downloads[size_t(i / 2)]->Free();
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        // Nothing is drawn before the end of the second...
        if (clock.elapsed() < TListTree::ChangeDelayMs / 2)
            QCOMPARE(cells->count, 0);
        // ...then the list is drawn once, with what it holds now.
        QTRY_VERIFY(cells->count > 0);
        const int once = cells->count;
        QTest::qWait(100);
        QCOMPARE(cells->count, once);
        QCOMPARE(tree->Model()->rowCount(), 20);

        // The scroll bar follows the rows at the end of the second too,
        // rather than being laid out and drawn for every row.
        QScrollBar *bar = tree->verticalScrollBar();
        const int range = bar->maximum();
        PaintCounter barPaints(bar);
        clock.restart();
        for (int i = 0; i < 20; ++i) {
            downloads.push_back(l.add(QStringLiteral("http://host/more%1").arg(i), dkHttp));
            QCoreApplication::processEvents();
        }
        if (clock.elapsed() < TListTree::ChangeDelayMs / 2) {
            QCOMPARE(bar->maximum(), range);
            QCOMPARE(barPaints.count, 0);
        }
        QTRY_VERIFY(bar->maximum() > range);
        QTRY_VERIFY(barPaints.count > 0);

        // Meanwhile the list shows what it showed before, even to a grab.
        const QImage before = tree->viewport()->grab().toImage();
        downloads.push_back(l.add(QStringLiteral("http://host/last"), dkHttp));
        cells->count = 0;
        QCOMPARE(tree->viewport()->grab().toImage(), before);
        QCOMPARE(cells->count, 0);

        // What the user does is drawn at once.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(tree->Model()->index(0, 0)).center());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(cells->count > 0);
        QVERIFY(tree->viewport()->grab().toImage() != before);
        for (size_t i = 20; i < downloads.size(); ++i)
            downloads[i]->Free();
    }

    void columnChooser()
    {
        TDownloadTree tree;
        QHeaderView *head = tree.header();
        head->moveSection(head->visualIndex(M::colUrl), 0);
        std::unique_ptr<QMenu> menu(tree.CreateColumnMenu(nullptr));
        const QList<QAction *> entries = menu->actions();
        QCOMPARE(entries.size(), int(M::ColumnCount));
        QCOMPARE(entries.first()->text(), QStringLiteral("URL"));
        QCOMPARE(entries.at(1)->text(), QStringLiteral("File"));
        int checked = 0;
        for (QAction *entry : entries)
            checked += entry->isChecked() ? 1 : 0;
        QCOMPARE(checked, M::DefaultVisibleColumns);
        entries.last()->trigger();
        QVERIFY(!head->isSectionHidden(M::colPriority));
        QVERIFY(head->sectionSize(M::colPriority) > 0);
        entries.first()->trigger();
        QVERIFY(head->isSectionHidden(M::colUrl));

        // The one column left cannot be taken away.
        for (int c = 1; c < M::ColumnCount; ++c)
            head->setSectionHidden(c, true);
        head->setSectionHidden(M::colFile, false);
        std::unique_ptr<QMenu> last(tree.CreateColumnMenu(nullptr));
        for (QAction *entry : last->actions())
            QCOMPARE(entry->isEnabled(), !(entry->isChecked()));
    }

    // A project takes its download over from the controller: the lists
    // keep following it until the project frees it.
    void projectDownloadKeepsItsRows()
    {
        ControllerScope scope({QStringLiteral("fakehttp")});
        TDownloadViews views;
        TSProject *p = scope->Projects->AddWeb();
        p->Name = QStringLiteral("Site");
        TPluginDownload *d = scope->AddDownload(QStringLiteral("http://host/a?hold=1"), QString(), nullptr, {}, p);
        QVERIFY(d);
        QCOMPARE(Lists::rows(views.HttpTree()).size(), 2);
        p->Downloads.append(d);
        ProjectServices().setNotifier(d, new TDownloadNotifier(p));
        QCOMPARE(Lists::rows(views.HttpTree()).size(), 2);
        QCOMPARE(Lists::rows(views.AllTree()).size(), 2);
        p->DropDownloads();
        QVERIFY(Lists::rows(views.HttpTree()).isEmpty());
        QVERIFY(Lists::rows(views.AllTree()).isEmpty());
    }

    void existingDownloadsAreShownAtCreation()
    {
        ControllerScope scope;
        auto *d = new FakeDownload(QStringLiteral("ftp://h/f"));
        d->Kind = dkFtp;
        scope->Downloads->attach(d, nullptr);
        TDownloadViews views;
        QCOMPARE(views.FtpTree()->Model()->rowCount(), 1);
        d->Free();
        QCOMPARE(views.FtpTree()->Model()->rowCount(), 0);
    }

    void progressBar()
    {
        // The bar's frame leaves room for "100%" and 2 pixels all round.
        QImage image(120, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPalette palette;
        palette.setColor(QPalette::Highlight, QColor(0, 0, 200));
        palette.setColor(QPalette::Dark, QColor(100, 100, 100));
        const QFont font;
        const QFontMetrics metrics(font);
        const QRect cell(0, 0, 120, 20);
        const QRect frame = TProgressDelegate::ProgressFrame(cell, metrics);
        QCOMPARE(frame.left(), 2);
        QCOMPARE(frame.right(), 117 - metrics.horizontalAdvance(QStringLiteral("100%")) - 2);
        {
            QPainter painter(&image);
            TProgressDelegate::DrawProgress(&painter, cell, 100, palette, metrics);
        }
        // Filled in the highlight colour with a white column every 8 pixels.
        const int y = 10;
        const int left = frame.left() + 1;
        QCOMPARE(image.pixelColor(left, y), QColor(Qt::white));
        QCOMPARE(image.pixelColor(left + 1, y), QColor(0, 0, 200));
        QCOMPARE(image.pixelColor(left + 8, y), QColor(Qt::white));
        QCOMPARE(image.pixelColor(frame.left(), y), QColor(100, 100, 100));
        // Nothing is drawn where the percent text goes.
        QCOMPARE(image.pixelColor(118, y), QColor(Qt::white));

        // An impossible percent stays inside the frame.
        QImage over(120, 20, QImage::Format_RGB32);
        over.fill(Qt::white);
        {
            QPainter painter(&over);
            TProgressDelegate::DrawProgress(&painter, cell, 250, palette, metrics);
        }
        QCOMPARE(over, image);
    }

    void columnLayoutsRoundTrip()
    {
        Lists l;
        TMainLists lists;
        lists.Http = l.views.HttpTree();
        lists.Ftp = l.views.FtpTree();
        lists.Nntp = l.views.NntpTree();
        lists.All = l.views.AllTree();
        lists.Misc = l.views.MiscTree();
        QHeaderView *head = l.views.FtpTree()->header();
        head->setSectionHidden(M::colPriority, false);
        head->moveSection(head->visualIndex(M::colUrl), 0);
        head->resizeSection(M::colFile, 321);
        XmlElement columns(QStringLiteral("Columns"));
        columns.setAttribute(QStringLiteral("x"), QStringLiteral("1"));
        columns.addChild(QStringLiteral("AddUrls"), QStringLiteral("00"));
        lists.SaveAllColumns(&columns);
        QVERIFY(columns.attributes().isEmpty());
        QStringList names;
        for (const XmlElement *child : columns.children())
            names << child->name();
        QCOMPARE(names, QStringList({QStringLiteral("HttpTree"), QStringLiteral("FtpTree"), QStringLiteral("AllTree"),
                                     QStringLiteral("MiscTree"), QStringLiteral("NntpTree")}));
        const QString text = columns.child(QStringLiteral("FtpTree"))->value();
        QCOMPARE(text, text.toUpper());

        TDownloadViews fresh;
        TMainLists restored = lists;
        restored.Http = fresh.HttpTree();
        restored.Ftp = fresh.FtpTree();
        restored.Nntp = fresh.NntpTree();
        restored.All = fresh.AllTree();
        restored.Misc = fresh.MiscTree();
        restored.LoadAllColumns(&columns);
        QHeaderView *back = fresh.FtpTree()->header();
        QVERIFY(!back->isSectionHidden(M::colPriority));
        QCOMPARE(back->logicalIndex(0), int(M::colUrl));
        QCOMPARE(back->sectionSize(M::colFile), 321);
        QVERIFY(fresh.HttpTree()->header()->isSectionHidden(M::colPriority));
    }

    void brokenLayoutsGiveTheDefault_data()
    {
        QTest::addColumn<QString>("hex");
        TDownloadTree tree;
        const QString good = TMainLists::LayoutText(&tree);
        QTest::newRow("odd length") << good.left(good.size() - 1);
        QTest::newRow("over the cap") << QString(2 * TMainLists::MaxLayoutBytes + 2, QLatin1Char('0'));
        QTest::newRow("garbage") << QStringLiteral("ZZ") + good.mid(2);
        QTest::newRow("cut short") << good.left(good.size() / 2 & ~1);
        QTest::newRow("random bytes") << QStringLiteral("00FF00FF12345678DEADBEEF");
        QTest::newRow("spaces inside") << good.left(10) + QStringLiteral("  ") + good.mid(12);
    }
    void brokenLayoutsGiveTheDefault()
    {
        QFETCH(QString, hex);
        TDownloadTree tree;
        QHeaderView *head = tree.header();
        head->moveSection(3, 0);
        head->setSectionHidden(M::colPriority, false);
        QVERIFY(!TMainLists::RestoreLayout(&tree, hex));
        QCOMPARE(head->saveState(), tree.DefaultLayout());
        QCOMPARE(head->logicalIndex(0), 0);
        QVERIFY(head->isSectionHidden(M::colPriority));
    }

    void anotherListsLayoutKeepsEveryColumn()
    {
        // The history list's layout (nine columns) stored under a download
        // list's name.
        QStandardItemModel nine(0, 9);
        TListTree history;
        history.setModel(&nine);
        TDownloadTree tree;
        TMainLists::RestoreLayout(&tree, TMainLists::LayoutText(&history));
        QCOMPARE(tree.header()->count(), int(M::ColumnCount));
        tree.resize(400, 100);
        tree.grab();
    }
};

QTEST_MAIN(TestDownloadLists)
#include "tst_downloadlists.moc"
