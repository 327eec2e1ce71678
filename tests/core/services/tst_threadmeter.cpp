/*
 * Checks the speed graph and its sampling thread. It first tests the static rules for picking a
 * scale, for turning a sample into a column height and for deciding on a full redraw, then feeds
 * whole graphs sample by sample and reads them back pixel by pixel from the 80 by 20 bitmap. The
 * pixel helpers accept only a solid run of highlight at the bottom of a column with face colour
 * above it, so any stray colour shows up as -1. The thread tests replace the meter's hooks with
 * lambdas that record which thread called them. They rely on the QTRY macros spinning this
 * thread's event loop so the hooks can run.
 */
#include "core/services/threadmeter.h"

#include <QTest>

#include <stdexcept>

namespace {

// Two distinct colours let every pixel count as one or the other; both are given to each graph and
// meter built below.
const QColor Face(200, 200, 200);
const QColor Highlight(0, 0, 128);

// The height of a column: highlight pixels from the bottom up, and face
// colour above them; -1 when the column is anything else.
int columnHeight(const QImage &image, int x)
{
    int height = 0;
    // Counting stops at the image height, so a fully highlighted column returns the full height
    // instead of reading above the top row.
    while (height < image.height() && image.pixelColor(x, image.height() - 1 - height) == Highlight)
        ++height;
    // Every pixel above the counted run must be face colour; a highlight pixel above a face pixel
    // turns the whole column into -1.
    for (int y = 0; y < image.height() - height; ++y)
        if (image.pixelColor(x, y) != Face)
            return -1;
    return height;
}

QList<int> columnHeights(const QImage &image)
{
    QList<int> heights;
    for (int x = 0; x < image.width(); ++x)
        heights.append(columnHeight(image, x));
    return heights;
}

// One loop pass per sample: shift, set the newest, then draw, so each push is one scroll step and
// the bitmap shows it at once.
void push(TSpeedGraph &graph, qint64 speed, int times = 1)
{
    for (int i = 0; i < times; ++i) {
        graph.Shift();
        graph.SetNewest(speed);
        graph.Draw();
    }
}

} // namespace

class TestThreadMeter : public QObject
{
    Q_OBJECT

private slots:
    void scale_data()
    {
        QTest::addColumn<qint64>("largest");
        QTest::addColumn<qint64>("scale");
        QTest::newRow("nothing") << qint64(0) << qint64(0);
        QTest::newRow("only negative") << qint64(-50) << qint64(0);
        // The scale is the largest sample plus its tenth, so 1000 gives 1100, and 0 or only
        // negative samples give 0.
        QTest::newRow("1000") << qint64(1000) << qint64(1100);
        // The tenth is rounded half to even: 14 gives 1.4, rounded to 1, so 15; 16 gives 1.6,
        // rounded to 2, so 18.
        QTest::newRow("tenth rounds down") << qint64(14) << qint64(15);
        QTest::newRow("tenth rounds up") << qint64(16) << qint64(18);
        // 25 gives 2.5, rounded to 2, so 27; 15 gives 1.5, rounded to 2, so 17; 5 gives 0.5,
        // rounded to 0, so the scale is the sample itself.
        QTest::newRow("half to even, down") << qint64(25) << qint64(27);
        QTest::newRow("half to even, up") << qint64(15) << qint64(17);
        QTest::newRow("half of one to zero") << qint64(5) << qint64(5);
        // 300 GiB is beyond 32 bits; its tenth is exact, so the scale is 330 GiB.
        QTest::newRow("above 32 bits") << qint64(300) * 1024 * 1024 * 1024 << qint64(330) * 1024 * 1024 * 1024;
        QTest::newRow("largest kept sample") << TSpeedGraph::MaxSample
                                             << TSpeedGraph::MaxSample + TSpeedGraph::MaxSample / 10; // rest 1
    }
    void scale()
    {
        QFETCH(qint64, largest);
        QFETCH(qint64, scale);
        // Value-initialised, so all other samples are 0; the smaller second sample shows that only
        // the largest one sets the scale.
        TSpeedGraph::Samples samples{};
        samples[3] = largest;
        samples[100] = largest / 2;
        QCOMPARE(TSpeedGraph::ScaleOf(samples), scale);
    }

    void heightOfAColumn_data()
    {
        QTest::addColumn<qint64>("sample");
        QTest::addColumn<qint64>("scale");
        QTest::addColumn<int>("height");
        QTest::newRow("no scale") << qint64(0) << qint64(0) << 0;
        // Heights are the sample times 20 over the scale, truncated: 1000 * 20 / 1100 is 18.18, so
        // 18, and a sample equal to the scale fills all 20 rows.
        QTest::newRow("1000 at 1100") << qint64(1000) << qint64(1100) << 18;
        QTest::newRow("the largest") << qint64(1100) << qint64(1100) << 20;
        // 150e6 * 20 is 3e9, too large for 32 bits, yet the result must still come out as 18.
        QTest::newRow("150 MB/s, beyond 32-bit products")
            << qint64(150) * 1000 * 1000 << qint64(165) * 1000 * 1000 << 18;
        QTest::newRow("10 GB/s") << qint64(10) * 1000 * 1000 * 1000 << qint64(20) * 1000 * 1000 * 1000 << 10;
        // A negative sample, or any sample with a zero scale, gives an empty column.
        QTest::newRow("negative sample") << qint64(-10) << qint64(1100) << 0;
        QTest::newRow("speed without a scale") << qint64(1) << qint64(0) << 0;
    }
    void heightOfAColumn()
    {
        QFETCH(qint64, sample);
        QFETCH(qint64, scale);
        QFETCH(int, height);
        QCOMPARE(TSpeedGraph::ColumnHeight(sample, scale), height);
    }

    void redraw_data()
    {
        QTest::addColumn<qint64>("scale");
        QTest::addColumn<qint64>("previous");
        QTest::addColumn<bool>("redraw");
        QTest::newRow("still nothing") << qint64(0) << qint64(0) << false;
        // A full redraw happens when the scale grows (0 to 1100 here) or falls below half the
        // previous one: 549 * 2 is under 1100, while 550 is exactly half and only scrolls.
        QTest::newRow("first speed") << qint64(1100) << qint64(0) << true;
        QTest::newRow("same") << qint64(1100) << qint64(1100) << false;
        QTest::newRow("a little lower") << qint64(600) << qint64(1100) << false;
        QTest::newRow("exactly half") << qint64(550) << qint64(1100) << false;
        QTest::newRow("below half") << qint64(549) << qint64(1100) << true;
        // MaxSample is under half of MaxSample * 2 + 1, so even at the top of the range this is
        // the redraw case.
        QTest::newRow("near the top") << TSpeedGraph::MaxSample << TSpeedGraph::MaxSample * 2 + 1 << true;
    }
    void redraw()
    {
        QFETCH(qint64, scale);
        QFETCH(qint64, previous);
        QFETCH(bool, redraw);
        QCOMPARE(TSpeedGraph::NeedsRedraw(scale, previous), redraw);
    }

    void idleGraph()
    {
        TSpeedGraph graph(Face, Highlight);
        // Five zero samples leave the scale at 0, so every column stays empty.
        push(graph, 0, 5);
        QCOMPARE(graph.Bitmap().size(), QSize(80, 20));
        QCOMPARE(graph.Scale(), qint64(0));
        QCOMPARE(columnHeights(graph.Bitmap()), QList<int>(80, 0));
    }

    // A burst redraws everything at the new scale; afterwards the graph
    // scrolls until the burst has left the window and the scale halves.
    void burstAndFall()
    {
        TSpeedGraph graph(Face, Highlight);
        // Fifty samples of 100 give scale 110 and height 100 * 20 / 110 = 18 in the newest 50
        // columns, 30 to 79; columns up to 29 are still empty.
        push(graph, 100, 50);
        QCOMPARE(graph.Scale(), qint64(110));
        QCOMPARE(columnHeight(graph.Bitmap(), 79), 18);
        QCOMPARE(columnHeight(graph.Bitmap(), 29), 0);
        QCOMPARE(columnHeight(graph.Bitmap(), 30), 18);

        // 1000 raises the scale to 1100, a growth, so every column is redrawn at the new scale
        // after everything has moved one column left.
        push(graph, 1000);
        QCOMPARE(graph.Scale(), qint64(1100));
        QList<int> expected(80, 0);
        for (int x = 29; x < 79; ++x)
            expected[x] = 1; // 100 * 20 / 1100
        expected[79] = 18;
        QCOMPARE(columnHeights(graph.Bitmap()), expected);

        // Falling speed scrolls: old columns keep their heights.
        push(graph, 400);
        // Scrolling drops the leftmost column and appends only the new one, which is what the
        // expected list does here.
        expected.removeFirst();
        expected.append(7); // 400 * 20 / 1100
        QCOMPARE(columnHeights(graph.Bitmap()), expected);

        // Still inside the 110 samples after 108 more.
        push(graph, 400, 108);
        // The burst plus 109 samples of 400 make 110 kept values, so the burst is now the oldest
        // and still sets the scale; every visible column already holds 400.
        QCOMPARE(graph.Scale(), qint64(1100));
        QCOMPARE(columnHeights(graph.Bitmap()), QList<int>(80, 7));
        QCOMPARE(graph.Values().front(), qint64(1000));

        // The burst leaves: scale 440, less than half, everything redrawn.
        push(graph, 400);
        // 440 is 400 plus its tenth and below half of 1100, so every column is redrawn at 400 * 20
        // / 440 = 18.
        QCOMPARE(graph.Scale(), qint64(440));
        QCOMPARE(columnHeights(graph.Bitmap()), QList<int>(80, 18));
    }

    // Speeds far beyond what any link gives are kept within range.
    void hugeSpeedsStayDrawable()
    {
        TSpeedGraph graph(Face, Highlight);
        // The qint64 maximum is kept as MaxSample and the minimum as 0; at a scale of MaxSample
        // plus its tenth, the clamped value draws 18 rows.
        push(graph, std::numeric_limits<qint64>::max());
        push(graph, std::numeric_limits<qint64>::min());
        // Indices 108 and 109 are the two newest of the 110 kept values.
        QCOMPARE(graph.Values()[108], TSpeedGraph::MaxSample);
        QCOMPARE(graph.Values()[109], qint64(0));
        QCOMPARE(columnHeight(graph.Bitmap(), 78), 18);
        QCOMPARE(columnHeight(graph.Bitmap(), 79), 0);
    }

    // The thread samples, publishes and ticks on this thread, and once
    // stopped calls nothing more.
    void runsHooksOnTheUserInterfaceThread()
    {
        TSThreadMeter meter;
        meter.IntervalMs = 5;
        meter.FaceColor = Face;
        meter.HighlightColor = Highlight;
        QThread *const ui = QThread::currentThread();
        int speeds = 0;
        int refreshes = 0;
        bool elsewhere = false;
        QImage picture;
        // Each hook notes whether any other thread called it; the speed rises by 1 GB/s per call,
        // so the scale grows and every pass redraws.
        meter.hooks.GetSpeed = [&] {
            elsewhere |= QThread::currentThread() != ui;
            return qint64(++speeds) * 1000 * 1000 * 1000; // GB/s and rising
        };
        meter.hooks.Publish = [&](const QImage &image) {
            elsewhere |= QThread::currentThread() != ui;
            picture = image;
        };
        meter.hooks.Refresh = [&] {
            elsewhere |= QThread::currentThread() != ui;
            ++refreshes;
        };
        meter.start();
        // The hooks run while QTRY_VERIFY spins this thread's event loop.
        QTRY_VERIFY(refreshes >= 3);
        meter.Stop();
        // Stop has already waited for the thread to end.
        QVERIFY(meter.isFinished());
        QVERIFY(!elsewhere);
        QCOMPARE(picture.size(), QSize(80, 20));
        // A rising speed is redrawn each pass: the newest is the full height.
        QCOMPARE(columnHeight(picture, 79), 18);

        // Any hook call after Stop would change this sum during the 50 ms wait.
        const int calls = speeds + refreshes;
        QTest::qWait(50);
        QCOMPARE(speeds + refreshes, calls);
    }

    // Stopping from inside a hook, while the thread waits for it, returns.
    void stopFromInsideTheTick()
    {
        TSThreadMeter meter;
        meter.IntervalMs = 5;
        int refreshes = 0;
        meter.hooks.Refresh = [&] {
            ++refreshes;
            // Stop is called while the thread waits for this very hook; it must still return, and
            // no second Refresh may follow.
            meter.Stop();
        };
        meter.start();
        QTRY_VERIFY(meter.isFinished());
        QCOMPARE(refreshes, 1);
    }

    // Without a controller the thread just runs; a failing speed query is
    // ignored and the tick still comes without a bitmap to publish on.
    void missingAndFailingHooks()
    {
        {
            TSThreadMeter meter;
            meter.IntervalMs = 5;
            meter.start();
            QTest::qWait(30);
        } // the destructor stops and waits

        TSThreadMeter meter;
        meter.IntervalMs = 5;
        int refreshes = 0;
        meter.hooks.GetSpeed = []() -> qint64 { throw std::runtime_error("no speed"); };
        meter.hooks.Refresh = [&] { ++refreshes; };
        meter.start();
        // The isFinished alternative ends the wait early if the throw ended the thread, so the
        // next check fails instead of timing out.
        QTRY_VERIFY(refreshes >= 2 || meter.isFinished());
        QVERIFY(!meter.isFinished());
        meter.Stop();
    }
};

QTEST_MAIN(TestThreadMeter)
#include "tst_threadmeter.moc"
