/*
 * Tests the statistics window: its converted chart values, the general page texts, the page tree
 * and period lists, the network page, and how the window opens and closes. Rig owns a controller
 * scope whose statistics clock is pinned to a chosen day. It opens the window on a TCP table file
 * chosen by the test and looks up child widgets by object name. Counts are added under one day and
 * read under another by moving the clock between Add and the Get calls. The global foStats tracks
 * the single open window, and the tests expect it to be cleared when that window goes.
 */
#include "common/controllerscope.h"
#include "common/tcptable.h"
#include "core/options.h"
#include "core/services/networkstats.h"
#include "core/services/statistics.h"
#include "core/strings.h"
#include "ui/forms/stats.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// A controller whose statistics read a fixed day.
class Rig
{
public:
    // Pins the clock so that day-based charts give the same indexes on every run.
    Rig()
    {
        setDay(QDate(2024, 2, 10));
    }
    ~Rig()
    {
        // Deletes the window in the destructor body, before the members are destroyed, so it goes
        // while the controller it uses still exists. The QPointer is null, and the delete does
        // nothing, when the window has already deleted itself.
        delete Window.data();
    }
    void setDay(const QDate &day)
    {
        // The lambda keeps its own copy of day. A later setDay replaces the clock, which is how
        // chartValues counts on one day and reads on another.
        Scope->Statistics->setClock([day] { return day; });
    }
    TfoStats *open(const QString &tcpTable = QStringLiteral("/proc/net/tcp"))
    {
        // Window follows only the latest window; a test that opens twice deletes the earlier one
        // itself.
        Window = new TfoStats(tcpTable);
        return Window;
    }
    template<class T>
    T *child(const char *name) const
    {
        return Window->findChild<T *>(QLatin1String(name));
    }
    QString text(const char *label) const { return child<QLabel>(label)->text(); }
    // The period list of a page, chosen as the user would.
    void choose(const char *period, int index)
    {
        auto *box = child<QComboBox>(period);
        box->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, the signal the window redraws on, so it is
        // emitted by hand as a user's pick would be.
        emit box->activated(index);
    }

    ControllerScope Scope;
    QPointer<TfoStats> Window;
};

} // namespace

class TestStats : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Windows that close through a deferred delete are destroyed here, before the next test's
        // Rig opens a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void chartValues_data()
    {
        QTest::addColumn<QDate>("counted");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("category");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("at");
        QTest::addColumn<qint32>("value");

        const QDate leap(2024, 2, 10);
        // The this-month chart has one value per day, so the 10th is index 9 and a leap-year
        // February gives 29 values. Downloads are shown in whole megabytes rounded down, so 500 KB
        // gives 0 and 3.9 MB gives 3; other categories are plain counts.
        QTest::newRow("500 KB a day is no megabyte") << leap << leap << "Downloads" << qint64(500 * 1024) << 0 << 29 << 9 << 0;
        QTest::newRow("3.9 MB a day shows 3") << leap << leap << "Downloads" << qint64(3.9 * 1048576) << 0 << 29 << 9 << 3;
        QTest::newRow("February 2023 has 28 days") << QDate(2023, 2, 10) << QDate(2023, 2, 10) << "Downloads"
                                                  << qint64(5 * 1048576) << 0 << 28 << 9 << 5;
        // Period 2 is this year: twelve monthly values, with February at index 1.
        QTest::newRow("a year gives 12 months") << leap << leap << "Downloads" << qint64(3.9 * 1048576) << 2 << 12 << 1 << 3;
        QTest::newRow("pop-ups count one by one") << leap << leap << "Popups" << qint64(7) << 0 << 29 << 9 << 7;
        // A count on the last day of the previous month lands at index 30 of its 31 values; for
        // period 3, last December lands at index 11.
        QTest::newRow("last month") << QDate(2024, 1, 31) << leap << "Ads" << qint64(4) << 1 << 31 << 30 << 4;
        QTest::newRow("last year") << QDate(2023, 12, 31) << leap << "Ads" << qint64(9) << 3 << 12 << 11 << 9;
        // A count of 2^32 + 5 becomes 5 once narrowed to a qint32 chart value.
        QTest::newRow("past 32 bits the low bits stay") << leap << leap << "Spams" << (qint64(1) << 32) + 5 << 2 << 12
                                                        << 1 << 5;
    }

    void chartValues()
    {
        QFETCH(QDate, counted);
        QFETCH(QDate, today);
        QFETCH(QString, category);
        QFETCH(qint64, count);
        QFETCH(int, period);
        QFETCH(int, values);
        QFETCH(int, at);
        QFETCH(qint32, value);

        Rig rig;
        rig.setDay(counted);
        rig.Scope->Statistics->Add(category, count);
        rig.setDay(today);
        TStatistics &stats = *rig.Scope->Statistics;
        // Only Downloads are scaled, and they use the window's own divisor.
        const qint64 divisor = category == QLatin1String("Downloads") ? TfoStats::DownloadsDivisor : 1;
        QList<qint32> converted;
        // The period numbers follow the combo list: this month, last month, this year, last year.
        switch (period) {
        case 0: converted = TfoStats::ConvertMonth(stats.GetThisMonth(category), divisor); break;
        case 1: converted = TfoStats::ConvertMonth(stats.GetLastMonth(category), divisor); break;
        case 2: converted = TfoStats::ConvertYear(stats.GetThisYear(category), divisor); break;
        default: converted = TfoStats::ConvertYear(stats.GetLastYear(category), divisor); break;
        }
        QCOMPARE(converted.size(), values);
        QCOMPARE(converted.at(at), value);
    }

    void generalPage()
    {
        {
            Rig rig;
            rig.open();
            // With nothing counted the labels show zero.
            QCOMPARE(rig.text("DownLabel"), QStringLiteral("You have downloaded 0 KB"));
            QCOMPARE(rig.text("PopLabel"), QStringLiteral("You escaped 0 popups"));
        }
        Rig rig;
        TStatistics &stats = *rig.Scope->Statistics;
        stats.AddDownloaded(3 * 1048576);
        stats.Add(QStringLiteral("Popups"), 12);
        stats.Add(QStringLiteral("Ads"), 34);
        stats.Add(QStringLiteral("Spams"), 5000000000LL);
        // A language file's text with a stray format code is filled safely.
        Strings::StatAds = QStringLiteral("%d banners %s %n");
        // The label text is built when the window opens, so restoring StatAds afterwards leaves it
        // as it was.
        rig.open();
        Strings::StatAds = QStringLiteral("You have not seen %d banners");
        QCOMPARE(rig.text("DownLabel"), QStringLiteral("You have downloaded ") + rig.Scope->FormatSize(3 * 1048576));
        QCOMPARE(rig.text("PopLabel"), QStringLiteral("You escaped 12 popups"));
        // Only %d is filled with the count; the other codes stay as literal text.
        QCOMPARE(rig.text("AdsLabel"), QStringLiteral("34 banners %s %n"));
        // The label shows the full 64-bit count, unlike the narrowed chart values.
        QCOMPARE(rig.text("SpamLabel"), QStringLiteral("You have not received 5000000000 spams"));
    }

    void treeAndCharts()
    {
        Rig rig;
        rig.Scope->Statistics->AddDownloaded(qint64(3.9 * 1048576));
        rig.Scope->Statistics->AddPopup();
        TfoStats *window = rig.open();
        window->show();
        QCOMPARE(window->minimumSize(), QSize(454, 400));
        auto *tree = rig.child<QTreeWidget>("MenuTree");
        auto *pages = rig.child<QStackedWidget>("Pages");
        QCOMPARE(tree->topLevelItemCount(), 6);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("GeneralSheet"));
        const QStringList sheets = {"GeneralSheet", "DownSheet", "PopSheet", "AdsSheet", "SpamSheet", "NetworkSheet"};
        // Walking back from the last item makes each selection differ from the current one, so
        // every step is a real page switch.
        for (int i = 5; i >= 0; --i) {
            tree->setCurrentItem(tree->topLevelItem(i));
            QCOMPARE(pages->currentWidget()->objectName(), sheets.at(i));
        }

        // Every chart page starts on this month.
        for (const char *name : {"DownImage", "PopImage", "AdsImage", "SpamImage"}) {
            const TfoStats::DrawnChart drawn = window->Drawn(rig.child<QLabel>(name));
            QCOMPARE(drawn.Values.size(), 29);
        }
        QCOMPARE(window->Drawn(rig.child<QLabel>("DownImage")).Title, Strings::StatDownMonth);
        // The single pop-up counted on the 10th shows at index 9.
        QCOMPARE(window->Drawn(rig.child<QLabel>("PopImage")).Values.at(9), 1);
        QCOMPARE(rig.child<QComboBox>("DownPeriod")->itemText(3), Strings::PeriodLastYear);

        tree->setCurrentItem(tree->topLevelItem(1));
        auto *image = rig.child<QLabel>("DownImage");
        rig.choose("DownPeriod", 2);
        TfoStats::DrawnChart drawn = window->Drawn(image);
        QCOMPARE(drawn.Title, Strings::StatDownYear);
        QCOMPARE(drawn.Values.size(), 12);
        // The 3.9 MB counted in February shows as 3 at month index 1 of the year chart.
        QCOMPARE(drawn.Values.at(1), 3);
        rig.choose("DownPeriod", 3);
        QCOMPARE(window->Drawn(image).Title, Strings::StatDownLYear);

        // The picture grows with the page; the same period again draws at
        // the new size.
        const QSize before = image->size();
        window->resize(window->width() + 200, window->height() + 100);
        // Lets the layout give the image its new size before it is compared.
        QCoreApplication::processEvents();
        QVERIFY(image->width() > before.width() && image->height() > before.height());
        rig.choose("DownPeriod", 3);
        QCOMPARE(window->Drawn(image).Size, image->size());
        // The pixmap is drawn at the label's current size, not at the size it had before the
        // resize.
        QCOMPARE(image->pixmap().size(), image->size());
        tree->setCurrentItem(tree->topLevelItem(0));
    }

    void networkPage()
    {
        QTemporaryFile table;
        QVERIFY(table.open());
        // Three rows are written but only two are expected in the list, so the window leaves out
        // the third row's state.
        table.write(TcpTable::Header + TcpTable::line(0, "0100007F:1F90", "00000000:0000", "0A")
                    + TcpTable::line(1, "0100007F:1F91", "0A01A8C0:C822", "01")
                    + TcpTable::line(2, "0100007F:1F92", "0A01A8C0:C824", "06"));
        table.close();
        Rig rig;
        TfoStats *window = rig.open(table.fileName());
        auto *ports = rig.child<QTreeWidget>("PortsList");
        QCOMPARE(ports->topLevelItemCount(), 2);
        QCOMPARE(ports->topLevelItem(0)->text(0), QStringLiteral("127.0.0.1:8080"));
        // A listening port has no remote end and shows a dash.
        QCOMPARE(ports->topLevelItem(0)->text(1), QStringLiteral("-"));
        QCOMPARE(ports->topLevelItem(0)->text(2), QStringLiteral("Listen"));
        QCOMPARE(ports->topLevelItem(1)->text(1), QStringLiteral("192.168.1.10:51234"));
        QCOMPARE(ports->topLevelItem(1)->text(2), QStringLiteral("Established"));

        auto *adapters = rig.child<QComboBox>("AdaptersBox");
        TNetworkStats machine;
        // Adapters differ from machine to machine, so the expected list comes from a separate
        // TNetworkStats; with none found, the labels show a dash.
        const QList<TAdapterInfo> found = machine.ListAdapters();
        QCOMPARE(adapters->count(), found.size());
        QCOMPARE(rig.text("IpLabel"), found.isEmpty() ? QStringLiteral("-") : found.first().Ip);
        QCOMPARE(rig.text("MaskLabel"), found.isEmpty() ? QStringLiteral("-") : found.first().Mask);
        rig.child<QTreeWidget>("MenuTree")->setCurrentItem(rig.child<QTreeWidget>("MenuTree")->topLevelItem(5));
        window->show();
        // Deleting the window also clears rig.Window, so the next open starts fresh.
        delete window;

        // On this machine: a server listening on the loopback is listed.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Opened on the default table, so a port this test really listens on must appear.
        rig.open();
        ports = rig.child<QTreeWidget>("PortsList");
        const QString local = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
        const QList<QTreeWidgetItem *> rows = ports->findItems(local, Qt::MatchExactly, 0);
        QVERIFY2(!rows.isEmpty(), qPrintable(local));
        QCOMPARE(rows.first()->text(2), QStringLiteral("Listen"));
    }

    void closesWithEscapeAndEnter_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }

    void closesWithEscapeAndEnter()
    {
        QFETCH(int, key);
        Rig rig;
        TfoStats *window = rig.open();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // foStats points at the open window while it lives.
        QCOMPARE(foStats.data(), window);
        QTest::keyClick(window, Qt::Key(key));
        // The key closes the window, which is then deleted through a deferred delete; flushing it
        // lets both pointers be checked as null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!rig.Window);
        QVERIFY(!foStats);
    }

    void helpPlaysTheStatsPage()
    {
        Rig rig;
        rig.Scope->Options->SetStr(optLanguage, QStringLiteral("English"));
        // An empty help script is enough, because only the call that plays it is checked, not its
        // content.
        QDir().mkpath(rig.Scope.Folder.filePath(QStringLiteral("Mentorix/English")));
        const QString script = rig.Scope.Folder.filePath(QStringLiteral("Mentorix/English/Main_Stats.xml"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        TfoStats *window = rig.open();
        window->show();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_F1);
        // The script path is played with the language name, in lower case, appended.
        QCOMPARE(rig.Scope.Windows->Played, QStringList{script + QStringLiteral(" english")});
    }

    void oneWindowAtATime()
    {
        Rig rig;
        QVERIFY(!foStats);
        // ShowStats creates the window when none is open; rig.Window takes it so the Rig deletes
        // it if the test fails early.
        TfoStats *first = TfoStats::ShowStats();
        rig.Window = first;
        QCOMPARE(foStats.data(), first);
        QVERIFY(first->isVisible());
        first->showMinimized();
        // A second call returns the same window and brings it back from minimized.
        QCOMPARE(TfoStats::ShowStats(), first);
        QVERIFY(!first->isMinimized());
        QVERIFY(first->isVisible());
        delete first;
        QVERIFY(!foStats);
    }
};

QTEST_MAIN(TestStats)
#include "tst_stats.moc"
