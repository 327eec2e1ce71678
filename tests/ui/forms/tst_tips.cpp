/*
 * Tests the tip-of-the-day window, which reads the tips file for the language chosen in the
 * options from the program folder's Languages directory. ShowTipOfTheDay returns the window it
 * shows, or null when no tips can be read, so each test writes the file it needs before the call.
 * The window shows one tip at a time, moves forward on Next and wraps round. Each click on its box
 * writes the show-on-startup option straight away.
 */
#include "common/uiwindowsscope.h"
#include "core/options.h"
#include "ui/forms/tips.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QPointer>
#include <QTest>
#include "testpaths.h"

namespace {

template<class T>
T *child(const QWidget &window, const char *name)
{
    // Finds a child widget by object name; it is null when no child has that name.
    return window.findChild<T *>(QLatin1String(name));
}

// Writes the tips file of language into the program folder.
void writeTips(const ControllerScope &scope, const QString &language, const QByteArray &xml)
{
    QDir().mkpath(scope.Folder.filePath(QStringLiteral("Languages")));
    // The file closes when it goes out of scope, so the data is on disk before the tips are read.
    QFile file(scope.Folder.filePath(QStringLiteral("Languages/") + language + QStringLiteral("_tips.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(xml);
}

} // namespace

class TestTips : public QObject
{
    Q_OBJECT

private slots:
    void oneTipIsAlwaysShown()
    {
        UiControllerScope scope;
        Sucker->Options->SetStr(optLanguage, QStringLiteral("English"));
        writeTips(scope, QStringLiteral("English"), "<Tips><Tip>Only this one.</Tip></Tips>");
        QPointer<TfoTips> tips = TfoTips::ShowTipOfTheDay();
        QVERIFY(tips);
        QVERIFY(tips->isVisible());
        QCOMPARE(tips->windowTitle(), QStringLiteral("Sivano - Tip of the day"));
        // The window is top-level and non-modal, and it stays on top of other windows.
        QVERIFY(!tips->parentWidget());
        QVERIFY(!tips->isModal());
        QVERIFY(tips->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(tips->TipText(), QStringLiteral("Only this one."));
        child<QPushButton>(*tips, "NextButton")->click();
        // With a single tip, Next lands on the same one.
        QCOMPARE(tips->TipText(), QStringLiteral("Only this one."));
        child<QPushButton>(*tips, "CloseButton")->click();
        // Closing deletes the window later, not at once; QTRY_VERIFY waits for the event loop to
        // do it.
        QTRY_VERIFY(tips.isNull());
    }

    // Every child is a tip, whatever its name; "Next" walks them in order
    // and wraps.
    void nextWalksAndWraps()
    {
        UiControllerScope scope;
        Sucker->Options->SetStr(optLanguage, QStringLiteral("French"));
        writeTips(scope, QStringLiteral("French"), "<Tips><Tip>Un</Tip><Astuce>Deux</Astuce><X>Trois</X></Tips>");
        QPointer<TfoTips> tips = TfoTips::ShowTipOfTheDay();
        QVERIFY(tips);
        const QStringList all = {QStringLiteral("Un"), QStringLiteral("Deux"), QStringLiteral("Trois")};
        // The first tip shown need not be the first in the file, so the walk starts from whichever
        // one is shown.
        const int first = int(all.indexOf(tips->TipText()));
        QVERIFY(first >= 0);
        QCOMPARE(tips->TipIndex, first);
        for (int step = 1; step <= 3; ++step) {
            tips->NextTip();
            // Three steps bring the walk back to where it began: with first at 2, the steps show
            // indexes 0, 1 and 2.
            QCOMPARE(tips->TipText(), all.at((first + step) % 3));
        }
        delete tips.data();
    }

    void noWindowWithoutTips_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("xml");
        // Each row must leave no window: no file, a root without tips, unparsable XML, a language
        // that would leave the Languages folder, or no language.
        QTest::newRow("missing file") << "English" << QByteArray();
        QTest::newRow("root without children") << "English" << QByteArray("<Tips/>");
        QTest::newRow("broken file") << "English" << QByteArray("<Tips><Tip>half");
        QTest::newRow("language outside the folder") << "../x" << QByteArray();
        QTest::newRow("empty language") << "" << QByteArray();
    }
    void noWindowWithoutTips()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, xml);
        UiControllerScope scope;
        Sucker->Options->SetStr(optLanguage, language);
        if (!xml.isEmpty())
            writeTips(scope, language, xml);
        // A file that "../x" would name, one folder up from the languages.
        QFile outside(scope.Folder.filePath(QStringLiteral("x_tips.xml")));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("<Tips><Tip>Outside</Tip></Tips>");
        outside.close();
        QVERIFY(!TfoTips::ShowTipOfTheDay());
        // Whatever path TipsFile gives must stay inside the Languages folder.
        QVERIFY(TfoTips::TipsFile(language).isEmpty() || TfoTips::TipsFile(language).contains(QStringLiteral("/Languages/")));
    }

    // The box stores the setting at each click, before the window closes.
    void showOnStartupIsStoredAtOnce()
    {
        UiControllerScope scope;
        Sucker->Options->SetStr(optLanguage, QStringLiteral("English"));
        Sucker->Options->SetBool(optTipOfTheDay, true);
        writeTips(scope, QStringLiteral("English"), "<Tips><Tip>A</Tip><Tip>B</Tip></Tips>");
        QPointer<TfoTips> tips = TfoTips::ShowTipOfTheDay();
        QVERIFY(tips);
        QVERIFY(child<QCheckBox>(*tips, "ShowCheck")->isChecked());
        // Unchecking writes false at once while the window stays open.
        child<QCheckBox>(*tips, "ShowCheck")->click();
        QVERIFY(!Sucker->Options->GetBool(optTipOfTheDay));
        QVERIFY(tips->isVisible());
        child<QCheckBox>(*tips, "ShowCheck")->click();
        QVERIFY(Sucker->Options->GetBool(optTipOfTheDay));
        tips->close();
        QTRY_VERIFY(tips.isNull());
    }

    // The tips installed with the program read in each language.
    void shippedTipsLoad_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English";
        QTest::newRow("French") << "French";
    }
    void shippedTipsLoad()
    {
        QFETCH(QString, language);
        UiControllerScope scope;
        Sucker->Options->SetStr(optLanguage, language);
        QFile shipped(QStringLiteral(SIVANO_SOURCE_DIR "/resources/folder/Languages/") + language
                      + QStringLiteral("_tips.xml"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        writeTips(scope, language, shipped.readAll());
        QPointer<TfoTips> tips = TfoTips::ShowTipOfTheDay();
        QVERIFY(tips);
        // The shipped file, copied into the test folder, must hold at least five tips, and the tip
        // shown must not be blank.
        QVERIFY(tips->TipCount() >= 5);
        QVERIFY(!tips->TipText().trimmed().isEmpty());
        delete tips.data();
    }
};

QTEST_MAIN(TestTips)
#include "tst_tips.moc"
