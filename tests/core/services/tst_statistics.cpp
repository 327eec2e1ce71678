/*
 * Qt Test cases for TStatistics, which keeps its counts in an XmlElement tree it owns. Each
 * category element has a Total attribute, an Item with Year and Month for counts by day, and an
 * Item with Year alone for counts by month, with values in ValN attributes where N is the day or
 * the month. A Fixture injects the clock so tests can move between dates. Add and the AddX
 * shortcuts increase the total and both items for today and drop month items outside the kept
 * window, while the Get queries read totals, months and years back. LoadFromXml copies a stored
 * element, SaveToXml writes it out, and dump prints the tree so structure and attribute order
 * compare as one string.
 */
#include "core/services/statistics.h"

#include <QTest>

namespace {

// "Name[a=1,b=2]{child;child}" with attributes and children in stored
// order, so one string shows both orders at once.
QString dump(const XmlElement *e)
{
    QStringList attributes;
    for (const auto &a : e->attributes())
        attributes.append(a.first + QLatin1Char('=') + a.second);
    QString text = e->name() + QLatin1Char('[') + attributes.join(QLatin1Char(',')) + QLatin1Char(']');
    if (e->childCount() > 0) {
        QStringList children;
        for (const XmlElement *c : e->children())
            children.append(dump(c));
        text += QLatin1Char('{') + children.join(QLatin1Char(';')) + QLatin1Char('}');
    }
    return text;
}

// Statistics whose clock reads the date the test sets.
struct Fixture
{
    // The clock lambda captures this and reads today on every call, so assigning today moves the
    // statistics' date at once. A Fixture must therefore stay where it was built.
    Fixture(const QDate &date) : today(date)
    {
        stats.setClock([this] { return today; });
    }

    void load(const QByteArray &xml)
    {
        XmlDocument doc;
        // On a parse failure, QVERIFY2 reports the document's error text and returns from load
        // without touching stats.
        QVERIFY2(doc.loadFromData(xml), qPrintable(doc.errorString()));
        stats.LoadFromXml(doc.root());
    }

    QString category(const QString &name) const
    {
        const XmlElement *e = stats.Root().child(name);
        // "(none)" marks a missing category, distinct from an empty one, which prints as Name[].
        return e ? dump(e) : QStringLiteral("(none)");
    }

    QDate today;
    TStatistics stats;
};

} // namespace

class TestStatistics : public QObject
{
    Q_OBJECT

private slots:
    // First count on 5 March 2024: the root gets a Downloads element with Total, a month item with
    // Val5 (day 5) and a year item with Val3 (March). The unloaded root has an empty name, hence
    // the leading "[]".
    void firstAndSecondCount()
    {
        Fixture f(QDate(2024, 3, 5));
        f.stats.AddDownloaded(1000);
        QCOMPARE(dump(&f.stats.Root()),
                 QStringLiteral("[]{Downloads[Total=1000]{Item[Year=2024,Month=3,Val5=1000];"
                                "Item[Year=2024,Val3=1000]}}"));

        // Another day, then the first day again: updated values move last.
        f.today = QDate(2024, 3, 6);
        f.stats.AddDownloaded(10);
        f.today = QDate(2024, 3, 5);
        // A count of -1 subtracts, so Val5 goes from 1000 to 999 and the total from 1010 to 1009.
        f.stats.AddDownloaded(-1);
        QCOMPARE(f.category("Downloads"),
                 QStringLiteral("Downloads[Total=1009]{Item[Year=2024,Month=3,Val6=10,Val5=999];"
                                "Item[Year=2024,Val3=1009]}"));
        QCOMPARE(f.stats.GetDownloadsTotal(), qint64(1009));
    }

    // Counts between reads: every reader, a save and a reload see each
    // count once, also across a reset, a change of day and a new load.
    void countsBetweenReads()
    {
        // Starts from stored data. The January 2024 month item is dropped at the first count in
        // March, while the March item keeps its Val4.
        Fixture f(QDate(2024, 3, 5));
        f.load("<Statistics><Downloads Total='100'><Item Year='2024' Month='1' Val2='9'/>"
               "<Item Year='2024' Month='3' Val5='50' Val4='1'/><Item Year='2024' Val3='60'/>"
               "</Downloads></Statistics>");
        for (int i = 0; i < 1000; ++i) {
            f.stats.AddDownloaded(1);
            if (i % 100 == 0)
                f.stats.AddPopup();
        }
        QCOMPARE(f.stats.GetDownloadsTotal(), qint64(1100));
        // 1000 counts of one on a Total of 100 give 1100. Val5 becomes 50 + 1000 = 1050 and Val3
        // becomes 60 + 1000 = 1060. i % 100 == 0 holds for i = 0, 100, up to 900, which is ten
        // popups. Popups comes after Downloads because it was counted later.
        QCOMPARE(dump(&f.stats.Root()),
                 QStringLiteral("Statistics[]{Downloads[Total=1100]{Item[Year=2024,Month=3,Val4=1,Val5=1050];"
                                "Item[Year=2024,Val3=1060]};"
                                "Popups[Total=10]{Item[Year=2024,Month=3,Val5=10];Item[Year=2024,Val3=10]}}"));

        // Counted after a read, then saved and read back by another instance.
        f.stats.AddDownloaded(5);
        XmlDocument saved(QStringLiteral("Options"));
        // Saved into a fresh child, then read by another instance whose own clock is set to the
        // same day.
        f.stats.SaveToXml(saved.root()->addChild(QStringLiteral("Statistics")));
        TStatistics reloaded;
        reloaded.setClock([] { return QDate(2024, 3, 5); });
        reloaded.LoadFromXml(saved.root()->child(QStringLiteral("Statistics")));
        QCOMPARE(reloaded.GetDownloadsTotal(), qint64(1105));
        // 1050 + 5. Values is zero-based, so index 4 is day 5, and index 2 of the year is March.
        QCOMPARE(reloaded.GetDownloadsThisMonth().Values[4], qint64(1055));
        QCOMPARE(reloaded.GetDownloadsThisYear()[2], qint64(1065));
        QCOMPARE(reloaded.GetPopupsTotal(), qint64(10));

        // A reset starts the total again; the day and month go on.
        f.stats.ResetDownloadsTotal();
        f.stats.AddDownloaded(7);
        f.today = QDate(2024, 3, 6);
        f.stats.AddDownloaded(3);
        f.today = QDate(2024, 3, 5);
        f.stats.Add(QStringLiteral("downloads"), 1); // names ignore case
        // Total is reset to 0, then 7 + 3 + 1 = 11. Day 5 is 1055 + 7 + 1 = 1063, day 6 is 3, and
        // March is 1065 + 11 = 1076. Val5 moves after Val6 because it was updated last.
        QCOMPARE(f.category("Downloads"),
                 QStringLiteral("Downloads[Total=11]{Item[Year=2024,Month=3,Val4=1,Val6=3,Val5=1063];"
                                "Item[Year=2024,Val3=1076]}"));

        // Counts not yet read belong to the statistics a load replaces.
        f.stats.AddDownloaded(2);
        // The 2 counted before this load vanish with the old tree. The new tree starts from Total
        // 5 with no items, so one count gives 6 and fresh items of 1, and Popups is gone.
        f.load("<Statistics><Downloads Total='5'/></Statistics>");
        f.stats.AddDownloaded(1);
        QCOMPARE(f.category("Downloads"),
                 QStringLiteral("Downloads[Total=6]{Item[Year=2024,Month=3,Val5=1];Item[Year=2024,Val3=1]}"));
        QCOMPARE(f.category("Popups"), QStringLiteral("(none)"));
    }

    // Categories appear in the order they are first counted or read.
    void categoriesAndEventCounts()
    {
        Fixture f(QDate(2024, 3, 5));
        f.stats.AddPopup();
        f.stats.AddPopup();
        // This total query adds an empty Ads element, which is why Ads comes second in the names
        // and dumps as "Ads[]".
        QCOMPARE(f.stats.GetAdsTotal(), qint64(0));
        f.stats.AddSpam();
        f.stats.AddDownloaded(qint64(5) << 32); // above 32 bits
        QStringList names;
        for (const XmlElement *c : f.stats.Root().children())
            names.append(c->name());
        QCOMPARE(names, (QStringList{"Popups", "Ads", "Spams", "Downloads"}));
        QCOMPARE(f.stats.GetPopupsTotal(), qint64(2));
        QCOMPARE(f.stats.GetSpamsTotal(), qint64(1));
        QCOMPARE(f.stats.GetDownloadsTotal(), qint64(5) << 32);
        QCOMPARE(f.category("Ads"), QStringLiteral("Ads[]"));
        // Index 4 is day 5, which holds the two popups counted today.
        QCOMPARE(f.stats.GetPopupsThisMonth().Values[4], qint64(2));
    }

    // Which items of a category survive the first count on a given day.
    void prune_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("kept");
        // Six Ads items from 2022 to 2024. Each row counts 7 on its date and lists the items left
        // in stored order, with the new items appended at the end.
        const QString items2024 = QStringLiteral(
            "<Item Year='2022' Month='5' Val1='1'/><Item Year='2022' Val5='1'/>"
            "<Item Year='2023' Val1='1'/><Item Year='2024' Month='11' Val1='1'/>"
            "<Item Year='2024' Month='12' Val1='1'/><Item Year='2024' Val12='2'/>");
        // On 1 January 2025 the November 2024 month item goes, while the December 2024 month item,
        // the 2022 month item and every year item stay.
        QTest::newRow("new year keeps December, drops November")
            << QDate(2025, 1, 1) << items2024
            << "Item[Year=2022,Month=5,Val1=1];Item[Year=2022,Val5=1];Item[Year=2023,Val1=1];"
               "Item[Year=2024,Month=12,Val1=1];Item[Year=2024,Val12=2];"
               "Item[Year=2025,Month=1,Val1=7];Item[Year=2025,Val1=7]";
        // On 1 March 2025 the month items for 2024-3, 2024-2 and 2025-2 stay, while 2024-4 and
        // 2025-1 go.
        QTest::newRow("March keeps March and February of last year too")
            << QDate(2025, 3, 1)
            << "<Item Year='2024' Month='3' Val9='1'/><Item Year='2024' Month='2' Val9='1'/>"
               "<Item Year='2024' Month='4' Val9='1'/><Item Year='2025' Month='1' Val9='1'/>"
               "<Item Year='2025' Month='2' Val9='1'/>"
            << "Item[Year=2024,Month=3,Val9=1];Item[Year=2024,Month=2,Val9=1];"
               "Item[Year=2025,Month=2,Val9=1];"
               "Item[Year=2025,Month=3,Val1=7];Item[Year=2025,Val3=7]";
        // An item with no Year at all also stays.
        QTest::newRow("unreadable year stays, unreadable month of this year goes")
            << QDate(2025, 3, 1)
            << "<Item Year='x' Month='1'/><Item Year='2025' Month='y'/><Item Month='1'/>"
            << "Item[Year=x,Month=1];Item[Month=1];"
               "Item[Year=2025,Month=3,Val1=7];Item[Year=2025,Val3=7]";
    }
    void prune()
    {
        QFETCH(QDate, today);
        QFETCH(QString, items);
        QFETCH(QString, kept);
        Fixture f(today);
        // A stored Total of 0, so the final total equals the 7 counted.
        f.load("<Statistics><Ads Total='0'>" + items.toUtf8() + "</Ads></Statistics>");
        f.stats.Add(QStringLiteral("Ads"), 7);
        QCOMPARE(f.category("Ads"), "Ads[Total=7]{" + kept + "}");
    }

    // Counting across a month end and a year end, then the period queries.
    void rollOver()
    {
        // 30 November 2024 adds 1, 31 December adds 20 and 1 January 2025 adds 300, for a total of
        // 321. The 2024 year item was made on 30 November, so it comes before December's month
        // item.
        Fixture f(QDate(2024, 11, 30));
        f.stats.AddDownloaded(1);
        f.today = QDate(2024, 12, 31);
        f.stats.AddDownloaded(20);
        f.today = QDate(2025, 1, 1);
        f.stats.AddDownloaded(300);

        const TStatPeriod period = f.stats.GetPeriod();
        QCOMPARE(period.ThisMonth, 1);
        QCOMPARE(period.ThisYear, 2025);
        QCOMPARE(period.LastMonth, 12);
        QCOMPARE(period.LastMonthYear, 2024);

        const TStatMonth december = f.stats.GetDownloadsLastMonth();
        QCOMPARE(december.Days, 31);
        // December has 31 days, and Values[30] is the 31st.
        QCOMPARE(december.Values[30], qint64(20));
        QCOMPARE(december.Values[29], qint64(0));
        QCOMPARE(f.stats.GetDownloadsThisMonth().Values[0], qint64(300));

        // Last year in January is the calendar year before.
        const TStatYear last = f.stats.GetDownloadsLastYear();
        // Months are zero-based here: index 10 is November and index 11 is December.
        QCOMPARE(last[10], qint64(1));
        QCOMPARE(last[11], qint64(20));
        const TStatYear current = f.stats.GetDownloadsThisYear();
        QCOMPARE(current[0], qint64(300));
        QCOMPARE(current[1], qint64(0));
        QCOMPARE(f.stats.GetDownloadsTotal(), qint64(321));
        // November's day values went with the first count of the year.
        QCOMPARE(f.category("Downloads"),
                 QStringLiteral("Downloads[Total=321]{Item[Year=2024,Val11=1,Val12=20];"
                                "Item[Year=2024,Month=12,Val31=20];"
                                "Item[Year=2025,Month=1,Val1=300];Item[Year=2025,Val1=300]}"));
    }

    void daysInMonth_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("thisMonth");
        QTest::addColumn<int>("lastMonth");
        QTest::newRow("leap February") << QDate(2024, 2, 29) << 29 << 31;
        QTest::newRow("plain February") << QDate(2023, 2, 1) << 28 << 31;
        QTest::newRow("century, not leap") << QDate(2100, 2, 10) << 28 << 31;
        QTest::newRow("fourth century, leap") << QDate(2000, 3, 10) << 31 << 29;
        QTest::newRow("April after March") << QDate(2024, 4, 30) << 30 << 31;
    }
    // Days follows the Gregorian rules: 2024 and 2000 are leap years, 2100 is not. The last two
    // slots sum to 1 only on the 30th or 31st, which shows that slots past today stay zero.
    void daysInMonth()
    {
        QFETCH(QDate, today);
        QFETCH(int, thisMonth);
        QFETCH(int, lastMonth);
        Fixture f(today);
        f.stats.AddAd();
        const TStatMonth current = f.stats.GetAdsThisMonth();
        QCOMPARE(current.Days, thisMonth);
        // Day d is at index d - 1.
        QCOMPARE(current.Values[size_t(today.day() - 1)], qint64(1));
        QCOMPARE(current.Values[30] + current.Values[29], qint64(today.day() >= 30 ? 1 : 0));
        QCOMPARE(f.stats.GetAdsLastMonth().Days, lastMonth);
    }

    // Text that is not a number reads as -1 and counting goes on from there.
    void unreadableValues()
    {
        Fixture f(QDate(2024, 3, 5));
        f.load("<Statistics><Downloads Total='lots'>"
               "<Item Year='2024' Month='3' Val5='?' Val6=' 12 '/><Item Year='2024' Val2='' Val3='7'/>"
               "</Downloads></Statistics>");
        // "lots" reads as -1.
        QCOMPARE(f.stats.GetDownloadsTotal(), qint64(-1));
        const TStatMonth month = f.stats.GetDownloadsThisMonth();
        QCOMPARE(month.Values[4], qint64(-1));
        // " 12 " reads as 12, so surrounding spaces are accepted. Day 7 has no attribute and reads
        // 0.
        QCOMPARE(month.Values[5], qint64(12));
        QCOMPARE(month.Values[6], qint64(0));
        const TStatYear year = f.stats.GetDownloadsThisYear();
        // An empty Val2 reads as -1.
        QCOMPARE(year[1], qint64(-1));
        QCOMPARE(year[2], qint64(7));

        // Adding 3 gives a total of -1 + 3 = 2, day 5 of -1 + 3 = 2, and March of 7 + 3 = 10.
        f.stats.AddDownloaded(3);
        QCOMPARE(f.stats.GetDownloadsTotal(), qint64(2));
        QCOMPARE(f.stats.GetDownloadsThisMonth().Values[4], qint64(2));
        QCOMPARE(f.stats.GetDownloadsThisYear()[2], qint64(10));
    }

    // A stored value at the limit stays there instead of wrapping.
    void totalSaturates()
    {
        Fixture f(QDate(2024, 3, 5));
        // The stored value is 7 below the qint64 maximum of 9223372036854775807, so adding 100
        // would pass it.
        f.load("<Statistics><Downloads Total='9223372036854775800'/></Statistics>");
        f.stats.AddDownloaded(100);
        QCOMPARE(f.stats.GetDownloadsTotal(), std::numeric_limits<qint64>::max());
    }

    void resetDownloadsTotal_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("after");
        QTest::newRow("no category") << QByteArray("<Statistics><Ads Total='4'/></Statistics>") << "(none)";
        QTest::newRow("zero") << QByteArray("<Statistics><Downloads Total='0'/></Statistics>")
                              << "Downloads[Total=0]";
        QTest::newRow("negative") << QByteArray("<Statistics><Downloads Total='-5'/></Statistics>")
                                  << "Downloads[Total=-5]";
        QTest::newRow("unreadable") << QByteArray("<Statistics><Downloads Total='x'/></Statistics>")
                                    << "Downloads[Total=x]";
        QTest::newRow("positive keeps day and month values")
            << QByteArray("<Statistics><Downloads Total='50' Other='1'><Item Year='2024' Month='3' Val5='50'/>"
                          "</Downloads></Statistics>")
            << "Downloads[Total=0,Other=1]{Item[Year=2024,Month=3,Val5=50]}";
    }
    // Each row checks that only a Total above zero is set to 0, with other attributes and items
    // kept. Zero, negative and unreadable totals stay as their text, and a missing category is not
    // created.
    void resetDownloadsTotal()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, after);
        Fixture f(QDate(2024, 3, 5));
        f.load(xml);
        f.stats.ResetDownloadsTotal();
        QCOMPARE(f.category("Downloads"), after);
    }

    // A query creates nothing for a missing category; for an existing one
    // it adds the empty item it looked for, which is then saved.
    void queriesOnEmptyCategories()
    {
        Fixture f(QDate(2024, 3, 5));
        const TStatMonth month = f.stats.GetSpamsThisMonth();
        QCOMPARE(month.Days, 31);
        QVERIFY(std::all_of(month.Values.begin(), month.Values.end(), [](qint64 v) { return v == 0; }));
        const TStatYear year = f.stats.GetSpamsLastYear();
        QVERIFY(std::all_of(year.begin(), year.end(), [](qint64 v) { return v == 0; }));
        QCOMPARE(f.stats.Root().childCount(), 0);

        // The total query creates the empty Spams element. After that, each period query adds its
        // empty item: the March 2024 month item and the 2023 year item.
        QCOMPARE(f.stats.GetSpamsTotal(), qint64(0));
        f.stats.GetSpamsThisMonth();
        f.stats.GetSpamsLastYear();
        QCOMPARE(f.category("Spams"), QStringLiteral("Spams[]{Item[Year=2024,Month=3];Item[Year=2023]}"));
    }

    // Loading copies the stored element; saving writes the same text back.
    void loadAndSave()
    {
        // The stored text uses single quotes, and Options wraps it so it matches the document
        // built for saving.
        const QByteArray stored =
            "<Options><Statistics><Popups Total='3'><Item Year='2024' Month='3' Val1='3'/>"
            "<Item Year='2024' Val3='3'/></Popups><Downloads Total='10'/></Statistics></Options>";
        XmlDocument in;
        QVERIFY(in.loadFromData(stored));
        TStatistics stats;
        stats.LoadFromXml(in.root()->child(QStringLiteral("Statistics")));
        in.clear(); // the copy must not depend on the loaded document

        XmlDocument out(QStringLiteral("Options"));
        stats.SaveToXml(out.root()->addChild(QStringLiteral("Statistics")));
        XmlDocument expected;
        QVERIFY(expected.loadFromData(stored));
        // Both sides go through saveToData, so quoting and spacing in the stored text do not
        // affect the comparison.
        QCOMPARE(out.saveToData(), expected.saveToData());

        // Nothing stored: empty statistics, saved as an empty element.
        stats.LoadFromXml(nullptr);
        QCOMPARE(stats.Root().childCount(), 0);
        XmlDocument empty(QStringLiteral("Options"));
        stats.SaveToXml(empty.root()->addChild(QStringLiteral("Statistics")));
        // SaveToXml writes nothing into the element when the tree is empty.
        QCOMPARE(dump(empty.root()), QStringLiteral("Options[]{Statistics[]}"));
    }
};

QTEST_GUILESS_MAIN(TestStatistics)
#include "tst_statistics.moc"
