/*
 * Tests TZrProgression, a grid of blocks that each stand for a slice of a byte length. Ranges
 * passed to SetProgress colour the blocks they touch. The tests check the default geometry, the
 * colour of each block in BlockColor, and that the drawn buffer agrees with it. They also cover
 * changes to scale, length and block width.
 */
#include "ui/controls/zrprogression.h"

#include <QTest>

namespace {

const QColor darkGreen = TZrProgression::ColorFromBgr(0x8000);
const QColor red = TZrProgression::ColorFromBgr(0xFF);

// The colour drawn at the centre of block i, and at its outline.
QColor drawnAt(const TZrProgression &map, int i)
{
    // The pixel at the centre of the block's rectangle in the off-screen buffer, so a test checks
    // what was drawn, not only the model.
    return map.Buffer().pixelColor(map.BlockRect(i).center());
}

// One SetProgress call: start byte, byte count and an id that selects a palette colour.
struct Range
{
    qint64 Position;
    qint64 Count;
    int Id;
};

} // namespace

Q_DECLARE_METATYPE(QList<Range>)

class TestZrProgression : public QObject
{
    Q_OBJECT

private slots:
    void defaultGeometry()
    {
        TZrProgression map;
        QCOMPARE(map.BlockCount(), 1024);
        QCOMPARE(map.CellWidth(), 6);
        QCOMPARE(map.CellHeight(), 6);
        QCOMPARE(map.width(), 500);
        // 500 / 6 = 83.3, so 83 whole cells fit in a row. 1024 blocks need 13 rows, and 13 × 6
        // gives the height of 78.
        QCOMPARE(map.BlocksPerRow(500), 83);
        QCOMPARE(map.heightForWidth(500), 78);
        QCOMPARE(map.height(), 78);
        // Block 84 is row 1, column 1 (84 = 83 + 1), so it starts at (6, 6). Its 5 × 5 size is the
        // 6-pixel cell less a 1-pixel gap.
        QCOMPARE(map.BlockRect(84), QRect(6, 6, 5, 5));
        QCOMPARE(map.Color(), QColor(Qt::white));
        QCOMPARE(map.DoneColor(), QColor(Qt::blue));
        QCOMPARE(map.EmptyColor(), QColor(0xC0, 0xC0, 0xC0));
        // Drawn: outline black, inside the block's colour, gaps the background.
        QCOMPARE(drawnAt(map, 0), map.EmptyColor());
        QCOMPARE(map.Buffer().pixelColor(0, 0), QColor(Qt::black));
        // x = 5 is the gap column after block 0, so the background shows there.
        QCOMPARE(map.Buffer().pixelColor(5, 2), QColor(Qt::white));
        // Narrower than a cell: the height stays.
        QCOMPARE(map.heightForWidth(5), 78);
        map.resize(5, 78);
        QVERIFY(map.BlockRect(0).isEmpty());
    }

    void singleColour_data()
    {
        QTest::addColumn<QList<Range>>("ranges");
        QTest::addColumn<QString>("blocks");  // first six blocks: d done, c current, e empty
        // With the default length 1048576 in 1024 blocks, each block is 1024 bytes. The range
        // fills block 0, and the block after it is marked current.
        QTest::newRow("one block") << QList<Range>{{0, 1024, 0}} << QStringLiteral("dceeee");
        QTest::newRow("one byte") << QList<Range>{{100, 1, 0}} << QStringLiteral("dceeee");
        // Bytes 1000 to 1099 touch blocks 0 and 1, so block 2 is current.
        QTest::newRow("crossing into the next block") << QList<Range>{{1000, 100, 0}} << QStringLiteral("ddceee");
        // The second range makes block 2 done and block 3 current, and block 1, current before, is
        // now expected as done.
        QTest::newRow("following range") << QList<Range>{{0, 1024, 0}, {2048, 1024, 0}} << QStringLiteral("dddcee");
        QTest::newRow("count 0") << QList<Range>{{0, 0, 0}} << QStringLiteral("eeeeee");
        // Clipped at 0, the range ends at byte 1024, so only block 0 is done.
        QTest::newRow("negative position") << QList<Range>{{-5000, 6024, 0}} << QStringLiteral("dceeee");
        QTest::newRow("entirely negative") << QList<Range>{{-5000, 10, 0}} << QStringLiteral("eeeeee");
        // A range past the length draws nothing, but the current block 1 from the first range now
        // counts as done.
        QTest::newRow("past the end turns current done")
            << QList<Range>{{0, 1024, 0}, {2 * 1048576, 10, 0}} << QStringLiteral("ddeeee");
    }
    void singleColour()
    {
        QFETCH(QList<Range>, ranges);
        QFETCH(QString, blocks);
        TZrProgression map;
        for (const Range &r : ranges)
            map.SetProgress(r.Position, r.Count, r.Id);
        QString got;
        for (int i = 0; i < 6; ++i) {
            const QColor c = map.BlockColor(i);
            QCOMPARE(drawnAt(map, i), c);
            // One letter per block, tested in the order done, current, then anything else as
            // empty.
            got += c == map.DoneColor() ? QLatin1Char('d') : c == map.CurrentColor() ? QLatin1Char('c') : QLatin1Char('e');
        }
        QCOMPARE(got, blocks);
    }

    void paletteAndEnd()
    {
        TZrProgression map;
        map.AddColor(darkGreen);
        map.AddColor(red);
        // Bytes 0 to 4999 cover blocks 0 to 4. The second range, 4000 to 5999, covers blocks 3 to
        // 5, but blocks 3 and 4 keep the first colour, and only block 5 turns red.
        map.SetProgress(0, 5000, 7);
        map.SetProgress(4000, 2000, 3);
        for (int i = 0; i <= 4; ++i)
            QCOMPARE(drawnAt(map, i), darkGreen);
        QCOMPARE(drawnAt(map, 5), red);
        // With a palette, the block after the ranges stays empty, where singleColour expects a
        // current block.
        QCOMPARE(drawnAt(map, 6), map.EmptyColor());
        // A third id wraps to the first colour; the end is clipped.
        map.SetProgress(1048576 - 10, 1000, 9);
        QCOMPARE(drawnAt(map, 1023), darkGreen);
    }

    void scaleAndLength()
    {
        TZrProgression map;
        map.SetProgress(0, 4096, 0);
        // 1048576 / 4096 = 256 blocks, which fill 4 rows of 83. The new scale clears the earlier
        // progress.
        map.SetScale(4096);
        QCOMPARE(map.BlockCount(), 256);
        QCOMPARE(map.height(), 4 * 6);
        QCOMPARE(map.BlockColor(0), map.EmptyColor());
        // A scale or length of 0 is ignored, and both values stay as they were.
        map.SetScale(0);
        map.SetLength(0);
        QCOMPARE(map.Scale(), qint64(4096));
        QCOMPARE(map.Length(), qint64(1048576));
        map.SetBlockWidth(5);
        // 500 / 8 = 62 cells per row, so 256 blocks need 5 rows.
        QCOMPARE(map.CellWidth(), 8);
        QCOMPARE(map.height(), 5 * 6);  // 62 per row

        // Sizes past 32 bits: 3 GiB in 4 MiB blocks.
        const qint64 gib = qint64(1) << 30;
        map.SetLength(3 * gib);
        map.SetScale(4 * 1024 * 1024);
        QCOMPARE(map.BlockCount(), 768);
        // 2.5 GiB / 4 MiB = 640, so block 640 is done and 641 current. The 64-bit values keep the
        // byte offset from overflowing an int.
        map.SetProgress(5 * gib / 2, 4 * 1024 * 1024, 0);
        QCOMPARE(map.BlockColor(640), map.DoneColor());
        QCOMPARE(map.BlockColor(641), map.CurrentColor());
        QCOMPARE(drawnAt(map, 640), map.DoneColor());
    }
};

QTEST_MAIN(TestZrProgression)
#include "tst_zrprogression.moc"
