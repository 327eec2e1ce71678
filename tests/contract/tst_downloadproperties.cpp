// The download properties window the protocol plug-ins show: the priority
// it offers for the value a download holds, what OK stores, and the
// server's date.
#include "contract/downloadproperties.h"
#include "contract/downloadtexts.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QTest>

#include <optional>

class TestDownloadProperties : public QObject
{
    Q_OBJECT

private slots:
    // A value the list has no entry for (the default 100 among them) shows
    // as Normal, the way the queue takes it, and is kept through OK unless
    // another priority is picked; picking Normal itself stores 3.
    void priorityShownAndKept_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("picked");  // -1: nothing picked
        QTest::addColumn<int>("saved");
        QTest::newRow("default, untouched") << 100 << "Normal" << -1 << 100;
        QTest::newRow("default, Top Most picked") << 100 << "Normal" << 5 << 5;
        QTest::newRow("default, Idle picked") << 100 << "Normal" << 1 << 1;
        QTest::newRow("255, untouched") << 255 << "Normal" << -1 << 255;
        QTest::newRow("6, untouched") << 6 << "Normal" << -1 << 6;
        QTest::newRow("Top Most, untouched") << 5 << "Top Most" << -1 << 5;
        QTest::newRow("Below Normal to Normal") << 2 << "Below Normal" << 3 << 3;
        QTest::newRow("undefined, untouched") << 0 << "Undefined" << -1 << 0;
    }
    void priorityShownAndKept()
    {
        QFETCH(int, stored);
        QFETCH(QString, shown);
        QFETCH(int, picked);
        QFETCH(int, saved);
        TDownloadFacts facts;
        facts.Url = QStringLiteral("http://host/f.bin");
        facts.Priority = quint8(stored);
        std::optional<TDownloadFacts> applied;
        const TDownloadTexts texts;
        TfoDownloadProperties window(facts, texts, [&applied](const TDownloadFacts &edited) { applied = edited; });
        auto *priority = window.findChild<QComboBox *>(QStringLiteral("cbPriority"));
        QVERIFY(priority);
        QCOMPARE(priority->currentText(), shown);
        if (picked >= 0)
            priority->setCurrentIndex(picked);
        window.accept();
        QVERIFY(applied);
        QCOMPARE(int(applied->Priority), saved);
    }

    void serverDateShown()
    {
        TDownloadFacts facts;
        const QDateTime date(QDate(2026, 3, 4), QTime(5, 6, 7));
        facts.ServerDate = date;
        const TDownloadTexts texts;
        TfoDownloadProperties window(facts, texts, [](const TDownloadFacts &) {});
        auto *label = window.findChild<QLabel *>(QStringLiteral("txServerDate"));
        QVERIFY(label);
        QCOMPARE(label->text(), QLocale().toString(date, QLocale::ShortFormat));
        TfoDownloadProperties undated(TDownloadFacts{}, texts, [](const TDownloadFacts &) {});
        QCOMPARE(undated.findChild<QLabel *>(QStringLiteral("txServerDate"))->text(), QStringLiteral("-"));
    }
};

QTEST_MAIN(TestDownloadProperties)
#include "tst_downloadproperties.moc"
