// The explorer kit (through the FTP explorer's copy): texts, masks, the
// settings codecs, the file list, the window frame and the progress window.

#include "plugins/explorer/explorerfilelist.h"
#include "plugins/explorer/explorerform.h"
#include "plugins/explorer/explorertexts.h"
#include "plugins/explorer/layouts.h"
#include "plugins/explorer/progress.h"

#include "base/xmldocument.h"

#include <QHeaderView>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

using namespace FileRover;

// Test cases for the explorer kit's plain helpers (mask matching, text formatting, shown names,
// the layout and hex codecs, the stored window position) and its widgets (file list, form with
// tool bands, progress window). Each private slot is one QtTest case, and QTEST_MAIN runs them in
// declaration order.
class TestExplorerKit : public QObject
{
    Q_OBJECT

private slots:
    // Matching ignores case ("CZX" fits "[a-c]?x") and must cover the whole name ("bzxy" fails).
    // "?" needs exactly one character ("bx" fails), "[!...]" negates a set, and an unclosed "[" is
    // taken literally. An empty mask matches only the empty name, while "*" matches the empty name
    // too.
    void mask_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("matches");
        QTest::newRow("star inside") << "alt.binaries/MP3" << "*mp3*" << true;
        QTest::newRow("star case") << "Alt.Binaries.Sounds.MP3.Jazz" << "*mp3*" << true;
        QTest::newRow("star none") << "alt.binaries.pictures" << "*mp3*" << false;
        QTest::newRow("set and any") << "bzx" << "[a-c]?x" << true;
        QTest::newRow("set upper") << "CZX" << "[a-c]?x" << true;
        QTest::newRow("set outside") << "dzx" << "[a-c]?x" << false;
        QTest::newRow("any needs one") << "bx" << "[a-c]?x" << false;
        QTest::newRow("whole name") << "bzxy" << "[a-c]?x" << false;
        QTest::newRow("set list") << "b.txt" << "[abc].txt" << true;
        QTest::newRow("negated set") << "d.txt" << "[!abc].txt" << true;
        QTest::newRow("negated set refuses") << "a.txt" << "[!abc].txt" << false;
        QTest::newRow("unclosed set is literal") << "[ab" << "[ab" << true;
        QTest::newRow("empty mask") << "x" << "" << false;
        QTest::newRow("empty both") << "" << "" << true;
        QTest::newRow("star alone") << "" << "*" << true;
        // Thirty characters meet seven stars and a final "c" that never occurs. A matcher that
        // retried every split of the stars would take exponential time here, so this row also
        // bounds the running time. The expected answer is simply false.
        QTest::newRow("stars backtrack") << "aaaaaaaaaaaaaaaaaaaaaaaaaaaaab" << "*a*a*a*a*a*a*c" << false;
        QTest::newRow("suffix") << "file.tar.gz" << "*.gz" << true;
    }

    // Data-driven: QtTest runs this once for each row of mask_data and fetches the three columns
    // by name.
    void mask()
    {
        QFETCH(QString, name);
        QFETCH(QString, mask);
        QFETCH(bool, matches);
        QCOMPARE(matchesMask(name, mask), matches);
    }

    // "%d" and "%s" each take the next argument in order, and "%%" yields a single percent sign.
    void texts()
    {
        QCOMPARE(formatText(QStringLiteral("Loading message %d%%"), {QStringLiteral("42")}), QStringLiteral("Loading message 42%"));
        QCOMPARE(formatText(QStringLiteral("%s of %s"), {QStringLiteral("1 KB"), QStringLiteral("2 KB")}), QStringLiteral("1 KB of 2 KB"));
        // A translation with more placeholders than arguments, or odd ones.
        QCOMPARE(formatText(QStringLiteral("%s/%s/%s %x %"), {QStringLiteral("a")}), QStringLiteral("a// %x %"));

        // Whatever precedes a " - " separator is dropped, so "host - name" yields "name" even
        // after a second host has been prefixed. A hyphen without the surrounding spaces, as in
        // the last case, is no separator.
        QCOMPARE(baseCaption(QStringLiteral("FTP Explorer")), QStringLiteral("FTP Explorer"));
        QCOMPARE(baseCaption(QStringLiteral("ftp.example.org - FTP Explorer")), QStringLiteral("FTP Explorer"));
        // Listing one host after another keeps the window's own name.
        const QString second = QStringLiteral("b.org - ") + baseCaption(QStringLiteral("a.org - FTP Explorer"));
        QCOMPARE(baseCaption(second), QStringLiteral("FTP Explorer"));
        QCOMPARE(baseCaption(QStringLiteral("FTP-Explorer")), QStringLiteral("FTP-Explorer"));

        // The limit counts UTF-8 bytes, not characters. 255 ASCII letters fit and 256 do not, and
        // 128 copies of U+00E9 take two bytes each, 256 in all, so they fail at half the character
        // count.
        QVERIFY(fitsShortText(QString(255, QLatin1Char('a'))));
        QVERIFY(!fitsShortText(QString(256, QLatin1Char('a'))));
        QVERIFY(!fitsShortText(QString(128, QChar(0xE9))));  // 256 bytes of UTF-8

        // A key that was never added comes back unchanged as its own text.
        TExplorerTexts table;
        table.add(QStringLiteral("Done"), QStringLiteral("Done"));
        QCOMPARE(table.text(QStringLiteral("Done")), QStringLiteral("Done"));
        QCOMPARE(table.text(QStringLiteral("Missing")), QStringLiteral("Missing"));
    }

    // Escapes that decode to valid UTF-8 are shown decoded, with hex digits in either case
    // ("%C3%B6" gives ö, "%e2%82%ac" gives €), and "%25" becomes "%". An escape stays as written
    // when it would give a slash, a C0 or C1 control, invalid or cut-off UTF-8, or the name "..".
    // A "%" not followed by two hex digits also stays.
    void readableNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "a.bin" << "a.bin";
        QTest::newRow("utf-8") << "gr%C3%B6%C3%9Fe.bin" << QStringLiteral("gr\u00f6\u00dfe.bin");
        QTest::newRow("lower-case escapes") << "%e2%82%ac.txt" << QStringLiteral("\u20ac.txt");
        QTest::newRow("percent sign") << "100%25.txt" << "100%.txt";
        QTest::newRow("slash stays") << "a%2Fb.bin" << "a%2Fb.bin";
        QTest::newRow("control stays") << "a%0Ab.bin" << "a%0Ab.bin";
        QTest::newRow("C1 control stays") << "a%C2%85b" << "a%C2%85b";
        QTest::newRow("no utf-8") << "x%FF.bin" << "x%FF.bin";
        QTest::newRow("cut sequence") << "x%C3.bin" << "x%C3.bin";
        QTest::newRow("dot dot") << "%2E%2E" << "%2E%2E";
        QTest::newRow("broken escape") << "50%.txt" << "50%.txt";
    }
    // Each row's encoded name must turn into exactly the expected shown text.
    void readableNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(readableName(name), shown);
    }

    // Each band is written as "visible,left,top" with an optional fourth field "undocked". Bands
    // are separated by ";" and the last ";" may be left out. Empty text, a flag word such as
    // "yes", a non-number, too few or too many fields, or another fourth word all fail. One broken
    // band fails the whole text.
    void toolBarsCodec_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("two bands") << "true,0,0;false,120,0;" << true;
        QTest::newRow("undocked") << "true,0,0;true,300,200,undocked;" << true;
        QTest::newRow("no final semicolon") << "true,0,0" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("word") << "yes,0,0;" << false;
        QTest::newRow("not a number") << "true,a,0;" << false;
        QTest::newRow("missing top") << "true,0;" << false;
        QTest::newRow("odd fourth") << "true,0,0,docked;" << false;
        QTest::newRow("too many") << "true,0,0,undocked,1;" << false;
        QTest::newRow("one broken of two") << "true,0,0;true,x,0;" << false;
    }

    // On failure the output list must stay equal to the one-band default it held before the call.
    // On success the decoded bands must come back equal after an encode and a second decode. The
    // lists are compared, not the texts.
    void toolBarsCodec()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // The brace fields follow the text's order: visible, left, top, undocked.
        const QList<TBandLayout> defaults{{true, 1, 2, false}};
        QList<TBandLayout> bands = defaults;
        QCOMPARE(decodeToolBars(text, bands), valid);
        if (!valid) {
            QCOMPARE(bands, defaults);
            return;
        }
        QList<TBandLayout> again;
        QVERIFY(decodeToolBars(encodeToolBars(bands), again));
        QCOMPARE(again, bands);
    }

    // The exact decoding of "false,120,26,undocked" is {false, 120, 26, true}, and encoding writes
    // it back byte for byte with a ";" after every band. Out-of-range coordinates are clamped
    // rather than refused: 99999999 becomes MaxStoredExtent and -99999999 becomes its negative.
    void toolBarsExact()
    {
        QList<TBandLayout> bands;
        QVERIFY(decodeToolBars(QStringLiteral("true,0,0;false,120,26,undocked;"), bands));
        QCOMPARE(bands, (QList<TBandLayout>{{true, 0, 0, false}, {false, 120, 26, true}}));
        QCOMPARE(encodeToolBars(bands), QStringLiteral("true,0,0;false,120,26,undocked;"));
        QVERIFY(decodeToolBars(QStringLiteral("true,99999999,-99999999;"), bands));
        QCOMPARE(bands.first().Left, MaxStoredExtent);
        QCOMPARE(bands.first().Top, -MaxStoredExtent);
    }

    // Each text is a comma-separated list of "place=width" pairs, one pair per column in logical
    // order. The places must form a permutation of 0..n-1, so a repeated 0 fails and a 5 among two
    // columns fails. An empty or negative width, or text without pairs, fails as well.
    void columnsCodec_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("two") << "0=170,1=50" << true;
        QTest::newRow("moved") << "1=170,0=50,2=10" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no width") << "0=,1=50" << false;
        QTest::newRow("repeated position") << "0=170,0=50" << false;
        QTest::newRow("position out of range") << "0=170,5=50" << false;
        QTest::newRow("negative width") << "0=-1" << false;
        QTest::newRow("garbage") << "abc" << false;
    }

    // Valid text must re-encode to exactly itself, so the pair order and number format survive.
    // Invalid text must leave the one-column default untouched.
    void columnsCodec()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const QList<TColumnLayout> defaults{{0, 99}};
        QList<TColumnLayout> columns = defaults;
        QCOMPARE(decodeColumns(text, columns), valid);
        if (!valid) {
            QCOMPARE(columns, defaults);
            return;
        }
        QCOMPARE(encodeColumns(columns), text);
    }

    // Pairs apply in logical order. "2=170,0=60,1=80" puts section 0 at visual place 2 with width
    // 170, section 1 at place 0 with width 60, and section 2 at place 1 with width 80.
    // headerColumnsText reads the same text back.
    void headerColumns()
    {
        TExplorerFileList list;
        list.SetColumns({QStringLiteral("Filename"), QStringLiteral("Type"), QStringLiteral("Size")}, 2);
        QHeaderView *header = list.Header();
        QVERIFY(applyHeaderColumnsText(header, QStringLiteral("2=170,0=60,1=80")));
        QCOMPARE(header->sectionSize(0), 170);
        QCOMPARE(header->sectionSize(1), 60);
        QCOMPARE(header->visualIndex(0), 2);
        QCOMPARE(header->visualIndex(1), 0);
        QCOMPARE(header->visualIndex(2), 1);
        QCOMPARE(headerColumnsText(header), QStringLiteral("2=170,0=60,1=80"));
        // A layout of another list, or a broken one, leaves the columns.
        QVERIFY(!applyHeaderColumnsText(header, QStringLiteral("0=10,1=10")));
        QVERIFY(!applyHeaderColumnsText(header, QStringLiteral("0=10,1=x,2=3")));
        QCOMPARE(headerColumnsText(header), QStringLiteral("2=170,0=60,1=80"));
    }

    // hexText writes two upper-case digits per byte. bytesFromHex accepts either case. An odd
    // digit count ("ABC") or a non-hex digit fails and leaves the output array as it was.
    void hexStates()
    {
        const QByteArray bytes("\x00\x01\xab\xff", 4);
        QCOMPARE(hexText(bytes), QStringLiteral("0001ABFF"));
        QByteArray back;
        QVERIFY(bytesFromHex(QStringLiteral("0001ABFF"), back));
        QCOMPARE(back, bytes);
        QVERIFY(bytesFromHex(QStringLiteral("0001abff"), back));
        QCOMPARE(back, bytes);
        QByteArray untouched("keep");
        QVERIFY(!bytesFromHex(QStringLiteral("ABC"), untouched));
        QVERIFY(!bytesFromHex(QStringLiteral("ZZ"), untouched));
        QCOMPARE(untouched, QByteArray("keep"));

        // A header state goes through the text and comes back.
        QTreeWidget tree;
        // This is a round trip of a real QHeaderView state. Section 0 is widened to 222 and
        // logical section 2 is moved to the front, then the saved state passes through the hex
        // text into a fresh tree with the same labels. Both the size and the visual order must
        // survive.
        tree.setHeaderLabels({QStringLiteral("Message"), QStringLiteral("Parts"), QStringLiteral("Date")});
        tree.header()->resizeSection(0, 222);
        tree.header()->moveSection(2, 0);
        QByteArray state;
        QVERIFY(bytesFromHex(hexText(tree.header()->saveState()), state));
        QTreeWidget other;
        other.setHeaderLabels({QStringLiteral("Message"), QStringLiteral("Parts"), QStringLiteral("Date")});
        QVERIFY(other.header()->restoreState(state));
        QCOMPARE(other.header()->sectionSize(0), 222);
        QCOMPARE(other.header()->visualIndex(2), 0);
    }

    void positionElement()
    {
        XmlDocument settings(QStringLiteral("FtpExplorer"));
        XmlElement *root = settings.root();
        QWidget window;
        window.resize(300, 200);
        readPosition(root, &window);  // none: unchanged
        QCOMPARE(window.size(), QSize(300, 200));

        window.resize(640, 480);
        // An unrelated child is added first, so the last-child check shows that Position is placed
        // after it. Writing twice must replace the element, not add a second one.
        root->addChild(QStringLiteral("Other"));
        writePosition(root, &window);
        writePosition(root, &window);
        QCOMPARE(root->children(QStringLiteral("Position")).size(), 1);
        QCOMPARE(root->childAt(root->childCount() - 1)->name(), QStringLiteral("Position"));
        QWidget again;
        readPosition(root, &again);
        QCOMPARE(again.size(), QSize(640, 480));
        QVERIFY(!again.isMaximized());

        // Hostile sizes stay within a screen; "Max" maximises.
        XmlElement *position = root->child(QStringLiteral("Position"));
        // The width is beyond the 32-bit int range and the height is negative. readPosition must
        // clamp both instead of failing: the width to at most MaxStoredExtent and the height to
        // zero or more. The Max attribute must set the maximised window state.
        position->setAttribute(QStringLiteral("Width"), QStringLiteral("99999999999"));
        position->setAttribute(QStringLiteral("Height"), QStringLiteral("-5"));
        position->setBoolAttribute(QStringLiteral("Max"), true);
        QWidget hostile;
        readPosition(root, &hostile);
        QVERIFY(hostile.width() <= MaxStoredExtent);
        QVERIFY(hostile.height() >= 0);
        QVERIFY(hostile.windowState() & Qt::WindowMaximized);
    }

    // AddRow returns the new row's index, 0 for the first, and stores an address and a byte size
    // beside the shown texts. FindAddress compares case-sensitively and returns -1 when nothing
    // matches. CheckedRows lists rows in ascending order whatever order they were checked in.
    // CheckSelected checks the details view's selection, and CheckAll sets or clears every row.
    void fileListRowsAndChecks()
    {
        TExplorerFileList list;
        list.SetColumns({QStringLiteral("Filename"), QStringLiteral("Type"), QStringLiteral("Size")}, 2);
        QCOMPARE(list.AddRow({QStringLiteral("b.zip"), QStringLiteral("Zip"), QStringLiteral("2 KB")}, QIcon(),
                             QStringLiteral("ftp://h/b.zip"), 2048),
                 0);
        list.AddRow({QStringLiteral("a.txt"), QStringLiteral("Text"), QStringLiteral("10 B")}, QIcon(), QStringLiteral("ftp://h/a.txt"), 10);
        list.AddRow({QStringLiteral("C.bin"), QStringLiteral("Data"), QStringLiteral("1 MB")}, QIcon(), QStringLiteral("ftp://h/C.bin"), 1 << 20);
        QCOMPARE(list.RowCount(), 3);
        QCOMPARE(list.Address(1), QStringLiteral("ftp://h/a.txt"));
        QCOMPARE(list.ByteSize(2), qint64(1 << 20));
        QCOMPARE(list.FindAddress(QStringLiteral("ftp://h/C.bin")), 2);
        QCOMPARE(list.FindAddress(QStringLiteral("ftp://h/c.bin")), -1);
        QVERIFY(list.CheckedRows().isEmpty());
        list.SetChecked(2, true);
        list.SetChecked(0, true);
        QCOMPARE(list.CheckedRows(), (QList<int>{0, 2}));
        list.CheckAll(false);
        QVERIFY(list.CheckedRows().isEmpty());
        list.DetailsView()->selectRow(1);
        list.CheckSelected();
        QCOMPARE(list.CheckedRows(), QList<int>{1});
        list.CheckAll(true);
        QCOMPARE(list.CheckedRows().size(), 3);
        // SetText and Text address one cell by row and column. Clear removes every row.
        list.SetText(1, 2, QStringLiteral("-"));
        QCOMPARE(list.Text(1, 2), QStringLiteral("-"));
        list.Clear();
        QCOMPARE(list.RowCount(), 0);
    }

    // The size texts ("9 KB", "10 B", "100 KB") sort differently from their byte counts, and the
    // names mix cases, so each order below shows which key was used. The list is shown and exposed
    // so that the simulated click lands on a real header section.
    void fileListSorting()
    {
        TExplorerFileList list;
        list.SetColumns({QStringLiteral("Filename"), QStringLiteral("Type"), QStringLiteral("Size")}, 2);
        list.AddRow({QStringLiteral("b.zip"), QStringLiteral("zip"), QStringLiteral("9 KB")}, QIcon(), QStringLiteral("u1"), 9000);
        list.AddRow({QStringLiteral("a.txt"), QStringLiteral("Text"), QStringLiteral("10 B")}, QIcon(), QStringLiteral("u2"), 10);
        list.AddRow({QStringLiteral("C.bin"), QStringLiteral("Data"), QStringLiteral("100 KB")}, QIcon(), QStringLiteral("u3"), 100000);
        list.SetChecked(2, true);
        list.resize(400, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto names = [&list] {
            QStringList result;
            for (int row = 0; row < list.RowCount(); ++row)
                result.append(list.Text(row, 0));
            return result;
        };

        // A header click sorts like a call does.
        QTest::mouseClick(list.Header()->viewport(), Qt::LeftButton, {},
                          QPoint(list.Header()->sectionViewportPosition(0) + 5, 5));
        // The click sorts by name in ascending order, ignoring case ("C.bin" comes after "b.zip").
        // SortByColumn on the same column then flips SortDescending and reverses the rows.
        QCOMPARE(list.SortColumn(), 0);
        QCOMPARE(names(), (QStringList{"a.txt", "b.zip", "C.bin"}));
        QVERIFY(!list.SortDescending);
        list.SortByColumn(0);
        QVERIFY(list.SortDescending);
        QCOMPARE(names(), (QStringList{"C.bin", "b.zip", "a.txt"}));
        // Sizes sort by bytes, not by their text; another column starts ascending.
        list.SortByColumn(2);
        // Column 2 starts over in ascending order and sorts by the stored bytes 10, 9000 and
        // 100000. Sorting by text would have put "100 KB" before "9 KB".
        QVERIFY(!list.SortDescending);
        QCOMPARE(names(), (QStringList{"a.txt", "b.zip", "C.bin"}));
        // Column 1 sorts the types Data, Text and zip in ascending order.
        list.SortByColumn(1);
        QCOMPARE(names(), (QStringList{"C.bin", "a.txt", "b.zip"}));
        // Rows keep their check marks and addresses.
        QCOMPARE(list.CheckedRows(), QList<int>{0});
        // C.bin was checked as row 2 and now sits at row 0, so CheckedRows reports 0 and
        // Address(0) returns C.bin's own address.
        QCOMPARE(list.Address(0), QStringLiteral("u3"));
    }

    // The list starts in report style. NextStyle steps through icon, small icon, list and report,
    // then wraps back to icon. Icon style uses 32-pixel icons, small icon uses 16-pixel icons
    // flowing left to right, and list flows top to bottom. SetGridLines switches the details
    // view's grid, and GridLines reports it.
    void fileListViews()
    {
        TExplorerFileList list;
        list.SetColumns({QStringLiteral("Filename")}, -1);
        QCOMPARE(list.Style(), TExplorerFileList::vsReport);
        const QList<TExplorerFileList::ViewStyle> cycle{TExplorerFileList::vsIcon, TExplorerFileList::vsSmallIcon,
                                                        TExplorerFileList::vsList, TExplorerFileList::vsReport,
                                                        TExplorerFileList::vsIcon};
        for (TExplorerFileList::ViewStyle expected : cycle) {
            list.NextStyle();
            QCOMPARE(list.Style(), expected);
        }
        QCOMPARE(list.IconsView()->iconSize(), QSize(32, 32));
        list.SetStyle(TExplorerFileList::vsSmallIcon);
        QCOMPARE(list.IconsView()->iconSize(), QSize(16, 16));
        QCOMPARE(list.IconsView()->flow(), QListView::LeftToRight);
        list.SetStyle(TExplorerFileList::vsList);
        QCOMPARE(list.IconsView()->flow(), QListView::TopToBottom);

        list.SetGridLines(false);
        QVERIFY(!list.DetailsView()->showGrid());
        list.SetGridLines(true);
        QVERIFY(list.GridLines());
    }

    // An extra top-level menu makes the menu band longer. LayoutMenuToolBar runs only after the
    // form is exposed, so real button geometry exists.
    void menuToolBarFitsItsButtons()
    {
        TExplorerForm form;
        QMenu *file = form.mnuFile;
        form.MainMenu->addMenu(QStringLiteral("&Navigate"));
        form.resize(700, 400);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.LayoutMenuToolBar();
        // Every button shows whole, none goes to the overflow menu, and the
        // bar ends with the margin it starts with.
        auto fits = [&form] {
            // The check fails if any action's geometry is empty or reaches outside the menu
            // widget. It also requires the gap after the last button to equal the gap before the
            // first. For a 4-pixel left margin, that means width equals last.right() + 1 + 4.
            const QList<QAction *> actions = form.MainMenu->actions();
            for (QAction *action : actions) {
                const QRect button = form.MainMenu->actionGeometry(action);
                if (button.isEmpty() || !form.MainMenu->rect().contains(button))
                    return false;
            }
            const QRect first = form.MainMenu->actionGeometry(actions.first());
            const QRect last = form.MainMenu->actionGeometry(actions.last());
            return form.MainMenu->width() - (last.right() + 1) == first.left();
        };
        QVERIFY(fits());
        // The menu and its band both end up with a fixed width (minimum equals maximum), so the
        // surrounding tool-bar layout can neither stretch nor squeeze them.
        QCOMPARE(form.MainMenu->minimumWidth(), form.MainMenu->maximumWidth());
        QCOMPARE(form.MenuBand->minimumWidth(), form.MenuBand->maximumWidth());
        const int before = form.MenuBand->width();

        // A longer translation widens the band; nothing is cut.
        file->setTitle(QStringLiteral("&Fichier et beaucoup plus"));
        // A longer File title must make a new layout widen the band. QTRY_VERIFY retries until the
        // new width has been applied.
        form.LayoutMenuToolBar();
        QTRY_VERIFY(form.MenuBand->width() > before);
        QVERIFY(fits());
    }

    // AddBand with index 0 puts General before the menu band, and without an index Address goes
    // after it. Bands() reports that order, which is also the order of the entries in the band
    // text. Text that cannot be decoded returns false and leaves every band as it was.
    void bandsLayout()
    {
        TExplorerForm form;
        QToolBar *general = form.AddBand(QStringLiteral("ToolBar"), QStringLiteral("General"), 0);
        QToolBar *address = form.AddBand(QStringLiteral("AddressBand"), QStringLiteral("Address"));
        QCOMPARE(form.Bands(), (QList<QToolBar *>{general, form.MenuBand, address}));
        form.resize(700, 300);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QVERIFY(!form.ApplyBandsText(QStringLiteral("broken")));
        QVERIFY(address->isVisible());
        // The address band on a row of its own, the general band hidden.
        QVERIFY(form.ApplyBandsText(QStringLiteral("false,0,0;true,0,0;true,0,40;")));
        // The entries follow Bands(): General hidden, the menu band at top 0, Address at top 40.
        // Address therefore moves to a row below the menu band, and BandsText must report the same
        // three bands with the same ordering of tops.
        QTRY_VERIFY(address->y() > form.MenuBand->y());
        QVERIFY(general->isHidden());
        const QString text = form.BandsText();
        QList<TBandLayout> bands;
        QVERIFY(decodeToolBars(text, bands));
        QCOMPARE(bands.size(), 3);
        QVERIFY(!bands.at(0).Visible);
        QVERIFY(bands.at(2).Top > bands.at(1).Top);

        // SaveSettings writes the layout into an element tree. A second form, built with the same
        // bands in the same order, loads it before being shown and must end with General hidden
        // and Address below the menu band.
        XmlDocument settings(QStringLiteral("FtpExplorer"));
        form.SaveSettings(settings.root());
        TExplorerForm other;
        other.AddBand(QStringLiteral("ToolBar"), QStringLiteral("General"), 0);
        QToolBar *otherAddress = other.AddBand(QStringLiteral("AddressBand"), QStringLiteral("Address"));
        other.LoadSettings(settings.root());
        other.resize(700, 300);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QVERIFY(other.Bands().first()->isHidden());
        QTRY_VERIFY(otherAddress->y() > other.MenuBand->y());
    }

    // Step(value, total) sets the bar, so 50 of 50 gives 50. Totals beyond int are scaled: 6 GiB
    // of 8 GiB gives 750, that is six eighths of 1000.
    void progressWindowOnlyHides()
    {
        QWidget owner;
        auto *progress = new TfoProgress(&owner);
        progress->SetCaption(QStringLiteral("Loading Messages Spool"));
        progress->show();
        QVERIFY(QTest::qWaitForWindowExposed(progress));
        for (int i = 0; i <= 50; ++i)
            progress->Step(i, 50);
        QCOMPARE(progress->ProgressBar->value(), 50);
        progress->Step(qint64(6) << 30, qint64(8) << 30);  // beyond int: scaled
        QCOMPARE(progress->ProgressBar->value(), 750);
        QPointer<TfoProgress> alive = progress;
        QVERIFY(!progress->close());
        QVERIFY(!progress->isVisible());
        // Pending deleteLater calls are flushed here. If closing had scheduled the window's
        // deletion, the QPointer would already be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive);
    }
};

QTEST_MAIN(TestExplorerKit)
#include "tst_explorerkit.moc"
