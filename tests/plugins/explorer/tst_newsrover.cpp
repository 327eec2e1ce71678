// What only the news explorer's plug-in object does: the spool folder and
// the message tree's grid lines.

#include "common/fakesivanocore.h"
#include "common/testsupport.h"

#include "plugins/news/pluginnntpexp.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace NewsRover;

class TestNewsRover : public QObject
{
    Q_OBJECT

private slots:
    // Each slot builds its own TempProgramFolder, FakeSivanoCore and plug-in, so no option or
    // window carries over from one test to the next.
    void spoolFolder()
    {
        TempProgramFolder folder;
        FakeSivanoCore core;
        TPluginNntpExp plugin(&core);
        // With no NntpSpool option, the spool folder is expected to be "Spool" under the program
        // folder, with a trailing slash, and asking for it is expected to create the folder.
        const QString standard = QDir(folder.path()).filePath(QStringLiteral("Spool")) + QLatin1Char('/');
        QCOMPARE(plugin.GetSpoolFolder(), standard);
        QVERIFY(QFileInfo(standard).isDir());

        const QString custom = folder.filePath(QStringLiteral("news/spool"));
        // The same plug-in object picks up the new NntpSpool on its next call, so the value is
        // read at each call. The two-level custom folder is expected to be created as well.
        core.options.insert(QStringLiteral("NntpSpool"), custom);
        QCOMPARE(plugin.GetSpoolFolder(), custom + QLatin1Char('/'));
        QVERIFY(QFileInfo(custom).isDir());
    }

    void gridLinesAndGoGlyph()
    {
        TempProgramFolder folder;
        FakeSivanoCore core;
        TPluginNntpExp plugin(&core);
        // Each Execute(0) appends one window to WindowList, so index 0 was opened with ShowGrids
        // "0" and index 1 after the option was removed. A missing option is expected to mean grid
        // lines on.
        core.options.insert(QStringLiteral("ShowGrids"), QStringLiteral("0"));
        plugin.Execute(0);
        core.options.remove(QStringLiteral("ShowGrids"));
        plugin.Execute(0);
        auto *off = static_cast<TfoNntpExplorer *>(plugin.WindowList.at(0));
        auto *on = static_cast<TfoNntpExplorer *>(plugin.WindowList.at(1));
        QVERIFY(!off->GridLines());
        QVERIFY(on->GridLines());
        // The go glyph goes to the filter arrow button.
        QVERIFY(!on->FilterButton->icon().isNull());
        // Band order: general, menu, filters.
        QCOMPARE(on->Bands(), (QList<QToolBar *>{on->ToolBar, on->MenuBand, on->FilterBand}));
    }

    void messageTreeColumnsKept()
    {
        TempProgramFolder folder;
        FakeSivanoCore core;
        TPluginNntpExp plugin(&core);
        plugin.Execute(0);
        // QPointer turns null once the window object is deleted, so QTRY_VERIFY can wait for the
        // close to finish.
        QPointer window = static_cast<TfoNntpExplorer *>(plugin.WindowList.first());
        window->MsgTree->header()->resizeSection(0, 321);
        window->close();
        QTRY_VERIFY(!window);
        // Closing is expected to store the message tree layout under "Columns" as upper-case hex
        // digits only. A new window reads it back, so section 0 keeps its 321 pixels.
        const XmlElement *columns = plugin.Settings.root()->child(QStringLiteral("Columns"));
        QVERIFY(columns);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(columns->value()).hasMatch());
        plugin.Execute(0);
        QCOMPARE(static_cast<TfoNntpExplorer *>(plugin.WindowList.first())->MsgTree->header()->sectionSize(0), 321);
    }
};

QTEST_MAIN(TestNewsRover)
#include "tst_newsrover.moc"
