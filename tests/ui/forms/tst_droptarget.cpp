/*
 * Qt Test checks for the drop target window `TfoDropTarget`, and for the free functions that show,
 * find, update and hide the shared instance. Each test builds its own `Fixture`, a controller in a
 * temporary program folder with fake plug-ins. Its window services count add-download dialogs and
 * record opened projects, and its download hook records every added address, so drops can be
 * checked without real windows. Skin tests write small BMP and XML files into `Skins/Drop/<name>`
 * before loading them. Speed tests replace the target's `Clock` so that idle timing is exact.
 * Tests that call `ShowDropTarget(true)` leave hiding to the fixture's destructor.
 */
#include "common/pluginfixtures.h"
#include "common/testsupport.h"
#include "contract/plugindownload.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/services/skins.h"
#include "core/sucker.h"
#include "core/headlesswindows.h"
#include "ui/forms/droptarget.h"
#include "ui/forms/openforms.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QUrl>

#include <memory>

namespace {

// The add-download dialog answers OK and counts how often it was asked.
struct CountedDialog : HeadlessAddDownloadDialog
{
    // Points at the owner's counter, here `DropWindows::dialogs`, so the count outlives each
    // dialog object.
    int *count;
    explicit CountedDialog(int *c) : count(c) {}
    // Counts each time the dialog is shown and confirms it. Dropped addresses therefore get added
    // without anyone answering.
    int exec() override
    {
        ++*count;
        return Ok;
    }
};

// Window services for the tests: the add-download dialog is a `CountedDialog`, and opening a
// project only records the file name.
struct DropWindows : HeadlessWindows
{
    // Number of add-download dialogs shown. The Ctrl drop expects 0 here, the plain text drop
    // expects 2.
    int dialogs = 0;
    QStringList projects;
    std::unique_ptr<AddDownloadDialogInterface> createAddDownloadDialog() override
    {
        return std::make_unique<CountedDialog>(&dialogs);
    }
    // Reports success without opening anything, so the test only sees which dropped files were
    // routed as projects.
    bool openProject(const QString &fileName) override
    {
        projects.append(fileName);
        return true;
    }
};

// A controller in a temporary program folder with the fake protocol
// ("fake://") and the tool fixture, which logs every address offered to it.
class Fixture
{
public:
    // Both plug-ins are installed and the log is opened before the controller exists, so
    // `LoadPlugins` finds them and its output reaches `test.log`.
    Fixture()
    {
        installFixturePlugin(folder.path(), QStringLiteral("fakeprotocol"));
        installFixturePlugin(folder.path(), QStringLiteral("fixture_tool"));
        LogFile::open(folder.filePath(QStringLiteral("test.log")));
        controller = std::make_unique<TSucker>();
        // Sets the global `Sucker` to this controller. The tests themselves reach it this way, for
        // example through `Sucker->FormatSpeed`.
        Sucker = controller.get();
        controller->LoadPlugins();
        // Keeps a raw pointer before ownership moves into the controller, so tests can read
        // `dialogs` and `projects` later.
        auto w = std::make_unique<DropWindows>();
        windows = w.get();
        controller->SetWindowServices(std::move(w));
        controller->Options->SetBool(optUseLog, true);
        controller->Options->SetBool(optMonitorPrompt, true);
        const QString downloads = folder.filePath(QStringLiteral("downloads"));
        QDir().mkpath(downloads);
        // The download folder is stored with a trailing slash and is created up front.
        controller->Options->SetStr(optDownloadDir, downloads + QLatin1Char('/'));
        // Records the address of each download the controller adds. The drop tests compare this
        // list.
        controller->OnDownloadAdd = [this](TSucker *, TPluginDownload *d) { added.append(d->Url); };
    }
    // Hides the target first, while the controller and its options still exist: hiding stores the
    // position back into the options (see `positionKeptOnScreen`). The global pointer is cleared
    // before the controller is destroyed.
    ~Fixture()
    {
        ShowDropTarget(false);
        Sucker = nullptr;
        controller.reset();
        LogFile::close();
    }
    // Reads the whole log as UTF-8. If the file cannot be opened, it returns an empty string
    // instead of failing.
    QString log() const
    {
        QFile f(folder.filePath(QStringLiteral("test.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // A drop skin folder of that name.
    QString skin(const QString &name) const
    {
        const QString path = folder.filePath(QStringLiteral("Skins/Drop/") + name);
        QDir().mkpath(path);
        return path + QLatin1Char('/');
    }

    // Declared first so it is built before `controller` and destroyed after it.
    TempProgramFolder folder;
    std::unique_ptr<TSucker> controller;
    DropWindows *windows = nullptr;
    QStringList added;
};

// A plain RGB32 picture of one colour, used as a skin file or as a background whose untouched
// pixels the tests can recognise.
QImage filled(int width, int height, QRgb color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The `QVERIFY` returns only from this helper when the file cannot be opened.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// A bars picture with `levels + 1` columns: column k red in its k lowest
// pixels, white above.
QImage steppedBars(int levels, int height)
{
    // Example: `levels` 3 and height 10 give 4 columns. Column 0 is all white and column 3 has its
    // bottom 3 pixels red.
    QImage bars = filled(levels + 1, height, qRgb(255, 255, 255));
    // With more levels than pixels (299 levels, height 10), `y` would go negative; the guard skips
    // those rows, so such columns are entirely red.
    for (int k = 0; k <= levels; ++k)
        for (int y = height - k; y < height; ++y)
            if (y >= 0)
                bars.setPixel(k, y, qRgb(255, 0, 0));
    return bars;
}

// How many pixels of column x, from the bottom up, are red.
int redHeight(const QImage &picture, int x, int top, int height)
{
    int red = 0;
    // Counts upward from the chart's bottom row and stops at the first pixel that is not red or at
    // `top`. Red pixels above a gap are therefore not counted.
    for (int y = top + height - 1; y >= top && picture.pixel(x, y) == qRgb(255, 0, 0); --y)
        ++red;
    return red;
}

// A drag that enters the target and is dropped on it.
void drop(QWidget *target, QMimeData *data, Qt::KeyboardModifiers modifiers)
{
    // The enter event must be accepted first, as in a real drag; otherwise the drop itself would
    // not be meaningful.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    // Same position, action and modifiers as the enter event. The modifiers choose between adding
    // directly and asking through the dialog.
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

// Each test creates its own `Fixture`, so no options, skins or log entries carry over between
// rows.
class TestDropTarget : public QObject
{
    Q_OBJECT

private slots:
    void skinFilesFallBackOneByOne_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QSize>("active");
        QTest::addColumn<bool>("builtInLayout");
        QTest::addColumn<bool>("activeMask");
        // Built-in sizes the rows expect: active and inactive pictures 32×32, bars 15×15, and a
        // `Chart` whose `Width` is 30.
        QTest::newRow("no skin name") << QString() << QStringList() << true << QSize(32, 32) << true << false;
        // `Skins/Drop/../Drop` would be the drop skin folder itself, where the test puts an
        // `Active.bmp`. The expected 32×32 shows that the name is refused and the built-in look
        // stays.
        QTest::newRow("not a plain folder name")
            << QStringLiteral("../Drop") << QStringList{QStringLiteral("Active.bmp")} << true << QSize(32, 32) << true
            << false;
        QTest::newRow("only Active.bmp")
            << QStringLiteral("Plain") << QStringList{QStringLiteral("Active.bmp")} << true << QSize(40, 20) << true
            << false;
        QTest::newRow("other letter case")
            << QStringLiteral("Upper") << QStringList{QStringLiteral("ACTIVE.BMP"), QStringLiteral("activemask.BMP")}
            << true << QSize(40, 20) << true << true;
        // The picture reads (40×20) before the truncated XML fails. The load reports false but
        // keeps the picture and the built-in layout.
        QTest::newRow("broken Skin.xml")
            << QStringLiteral("Broken") << QStringList{QStringLiteral("Active.bmp"), QStringLiteral("Skin.xml")}
            << false << QSize(40, 20) << true << false;
        // A 1100×4 picture is refused and the built-in 32×32 picture stays. A file starting with
        // `BM` but holding text is refused the same way.
        QTest::newRow("picture too large")
            << QStringLiteral("Huge") << QStringList{QStringLiteral("Active.bmp")} << false << QSize(32, 32) << true
            << false;
        QTest::newRow("picture not a picture")
            << QStringLiteral("Junk") << QStringList{QStringLiteral("Active.bmp")} << false << QSize(32, 32) << true
            << false;
    }
    // Each file a skin lacks comes from the built-in look; a file that is
    // there but does not read stops the load and leaves what came before.
    void skinFilesFallBackOneByOne()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, files);
        Fixture f;
        // Only plain names get a real skin folder; the crafted name gets the bait file instead
        // (see the `else` branch).
        if (!name.isEmpty() && !name.contains(QLatin1Char('/'))) {
            const QString folder = f.skin(name);
            for (const QString &file : files) {
                const QString path = folder + file;
                // The file kind is chosen by extension regardless of letter case, so `ACTIVE.BMP`
                // in the "Upper" row also gets a picture.
                if (file.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
                    writeFile(path, "<Skin><Chart Left=\"1\"");
                else if (name == QLatin1String("Huge"))
                    QVERIFY(filled(1100, 4, qRgb(0, 0, 255)).save(path, "BMP"));
                else if (name == QLatin1String("Junk"))
                    writeFile(path, "BM not a picture at all");
                else
                    QVERIFY(filled(40, 20, qRgb(0, 0, 255)).save(path, "BMP"));
            }
        } else if (!name.isEmpty()) {
            // A folder beside the skins that a crafted name would reach.
            QVERIFY(filled(40, 20, qRgb(0, 0, 255)).save(f.skin(QString()) + QStringLiteral("Active.bmp"), "BMP"));
        }
        // A new target starts with the built-in look. `LoadSkin` then replaces only the files that
        // are present and readable.
        TfoDropTarget target;
        QFETCH(bool, loaded);
        QCOMPARE(target.LoadSkin(name), loaded);
        QFETCH(QSize, active);
        QCOMPARE(target.ActivePicture.size(), active);
        // None of the rows provides an inactive picture or bars, so these always keep their
        // built-in sizes.
        QCOMPARE(target.InactivePicture.size(), QSize(32, 32));
        QCOMPARE(target.BarsPicture.size(), QSize(15, 15));
        QFETCH(bool, builtInLayout);
        // The built-in layout must still be there after the load; `SpeedLabel`'s `Alignement`
        // attribute is checked under its spelling in the built-in XML.
        const XmlElement *chart = target.Skin.root()->child(QStringLiteral("Chart"));
        QVERIFY(chart);
        QCOMPARE(chart->intAttribute(QStringLiteral("Width")), builtInLayout ? 30 : 0);
        QCOMPARE(target.Skin.root()->child(QStringLiteral("SpeedLabel"))->attribute(QStringLiteral("Alignement")),
                 QStringLiteral("Right"));
        QFETCH(bool, activeMask);
        QCOMPARE(!target.ActiveMask.isNull(), activeMask);
        QVERIFY(target.InactiveMask.isNull());
        // -1 means no picture has been chosen yet, whether or not the load succeeded.
        QCOMPARE(target.PictureState, -1);
        if (!loaded)
            QVERIFY(f.log().contains(QStringLiteral("Drop skin file")));
    }

    void speedLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        // The expected labels end at the first blank or comma. A leading blank therefore gives an
        // empty label, and "1,5 MB/s" gives "1".
        QTest::newRow("leading blank") << " 0 k" << "";
        QTest::newRow("idle") << "0 k" << "0";
        QTest::newRow("number and unit") << "15 KB/s" << "15";
        QTest::newRow("decimal comma") << "1,5 MB/s" << "1";
        QTest::newRow("no blank") << "<1" << "<1";
        QTest::newRow("empty") << "" << "";
    }
    void speedLabel()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QCOMPARE(TfoDropTarget::SpeedLabel(text), label);
    }

    // Five seconds without data still show the active picture; the sixth
    // shows the idle one, which stays untouched until data arrives again.
    void idlePictureAfterSixSeconds()
    {
        Fixture f;
        TfoDropTarget target;
        // A fixed starting time in milliseconds. Each `Update` below moves it by 1000, so the
        // five- and six-second limits are checked exactly.
        qint64 now = 1'000'000'000;
        target.Clock = [&now] { return now; };
        target.Update(QStringLiteral("15 KB/s"), 15000);
        QCOMPARE(target.PictureState, 1);
        QVERIFY(target.toolTip().startsWith(QStringLiteral("Speed: 15 KB/s")));
        // After 1 to 5 seconds without data, `PictureState` stays 1.
        for (int second = 1; second <= 5; ++second) {
            now += 1000;
            target.Update(QStringLiteral("0 k"), 0);
            QCOMPARE(target.PictureState, 1);
            QVERIFY(target.Picture() != target.InactivePicture);
        }
        now += 1000;
        target.Update(QStringLiteral("0 k"), 0);
        QCOMPARE(target.PictureState, 0);
        QCOMPARE(target.Picture(), target.InactivePicture);
        // An unchanged `cacheKey` after another idle second shows the idle picture is not redrawn.
        const qint64 shown = target.Picture().cacheKey();
        now += 1000;
        target.Update(QStringLiteral("0 k"), 0);
        QCOMPARE(target.Picture().cacheKey(), shown);
        now += 1000;
        target.Update(QStringLiteral("1 KB/s"), 1024);
        QCOMPARE(target.PictureState, 1);
        QVERIFY(target.Picture() != target.InactivePicture);
        // The hint shows the largest and the average of the 200 samples.
        now += 3000;
        target.Update(QStringLiteral("0 k"), 0);
        // With 15000 and 1024 as the only non-zero samples, the maximum is 15000 and the average
        // is 16024 / 200 = 80 in integer division. The average divides by all 200 slots, not by
        // the number of updates.
        QCOMPARE(target.toolTip(), QStringLiteral("Speed: 0 k\r\nMaximum: %1\r\nAverage: %2\r\nDownloads: 0")
                                       .arg(Sucker->FormatSpeed(15000), Sucker->FormatSpeed((15000 + 1024) / 200)));
    }

    void chartShowsNewestSamplesScaled_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("barsLevels");
        // 30 samples of 10…300 fill 30 columns. With 10 levels, column x shows (x+1)·10·10/300 red
        // pixels, for example 0 at x=0 and 10 at x=29.
        QTest::newRow("30 of 200 samples") << 30 << 10;
        QTest::newRow("width far beyond the samples") << 100000 << 10;
        // All 30 newest samples are equal at 2^30, so each column is full. With 299 levels the
        // expected red height is capped at the chart's 10 pixels.
        QTest::newRow("300 levels at 2^30 B/s") << 30 << 299;
    }
    // The chart draws the newest samples, each at its level relative to the
    // largest of them; white above the bars lets the background through.
    void chartShowsNewestSamplesScaled()
    {
        QFETCH(int, width);
        QFETCH(int, barsLevels);
        Fixture f;
        const QString folder = f.skin(QStringLiteral("Chart"));
        const int height = 10;
        // A 300×20 grey background. Grey pixels in the checks prove that the chart left them
        // untouched.
        QVERIFY(filled(300, 20, qRgb(128, 128, 128)).save(folder + QStringLiteral("Active.bmp"), "BMP"));
        QVERIFY(steppedBars(barsLevels, height).save(folder + QStringLiteral("Bars.bmp"), "BMP"));
        writeFile(folder + QStringLiteral("Skin.xml"),
                  QStringLiteral("<Skin><Chart Left=\"0\" Top=\"5\" Width=\"%1\" Height=\"%2\"/></Skin>")
                      .arg(width)
                      .arg(height)
                      .toUtf8());
        TfoDropTarget target;
        QVERIFY(target.LoadSkin(QStringLiteral("Chart")));
        // A fixed clock keeps the target from switching to the idle picture during the 200
        // updates.
        target.Clock = [] { return qint64(1'000'000'000); };

        // In the huge case the old samples are small (1). In the other case they are large
        // (1,000,000) and must not affect the 30-column chart.
        const bool huge = barsLevels > height;
        // Old samples far above the newest 30 must not scale the chart.
        for (int i = 0; i < 170; ++i)
            target.Update(QStringLiteral("x"), huge ? 1 : 1'000'000);
        // These 30 updates come last, so they are the newest samples, in columns 0 to 29.
        for (int i = 1; i <= 30; ++i)
            target.Update(QStringLiteral("x"), huge ? (1 << 30) : i * 10);
        const QImage picture = target.Picture();
        QCOMPARE(picture.size(), QSize(300, 20));
        // The row above the chart is untouched.
        QCOMPARE(picture.pixel(0, 4), qRgb(128, 128, 128));
        if (width == 100000) {
            // All 200 samples over the whole picture's width; the newest at
            // the right edge is the largest of the old ones.
            QCOMPARE(redHeight(picture, 299, 5, height), 0);
            // With all 200 samples spread over the picture, the largest one, 1,000,000, sets the
            // scale. Column 0 shows an old sample as a full column. Column 299 shows a newest
            // sample of at most 300, which rounds down to 0 red pixels.
            QCOMPARE(redHeight(picture, 0, 5, height), barsLevels);
            return;
        }
        for (int x = 0; x < 30; ++x) {
            // Sample (x + 1) * 10 of a peak of 300; a full column when all
            // are equal.
            const int expected = huge ? std::min(barsLevels, height) : (x + 1) * 10 * barsLevels / 300;
            QCOMPARE(redHeight(picture, x, 5, height), expected);
            if (expected < height)
                QCOMPARE(picture.pixel(x, 5), qRgb(128, 128, 128));
        }
        // Column 30 is just right of the 30-pixel chart; its bottom chart row (5 + 10 − 1 = 14)
        // must still be grey.
        QCOMPARE(picture.pixel(30, 14), qRgb(128, 128, 128));
    }

    void whiteReachedFromTheTopTurnsBlack()
    {
        // A white hole enclosed by colour stays white.
        QImage image = filled(3, 4, qRgb(255, 255, 255));
        // Row 1 is a green bar across the full width, so the white pixels below it cannot be
        // reached from the top row.
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, 1, qRgb(0, 255, 0));
        // The green pixel at (0, 3) checks that a lone coloured pixel below the bar changes
        // nothing for its white neighbours.
        image.setPixel(0, 3, qRgb(0, 255, 0));
        TfoDropTarget::FillWhiteFromTop(image);
        for (int x = 0; x < 3; ++x)
            QCOMPARE(image.pixel(x, 0), qRgb(0, 0, 0));
        // (1, 2) and (2, 3) are white but below the bar, so `FillWhiteFromTop` leaves them white.
        // Only row 0, reached from the top, turns black.
        QCOMPARE(image.pixel(1, 2), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(2, 3), qRgb(255, 255, 255));
    }

    void opacityKeysStoreTheValue_data()
    {
        QTest::addColumn<int>("alpha");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("stored");
        // Up and Down step by 10, as the 200 → 210 and 200 → 190 rows show. At 250 and 55 the step
        // is not taken.
        QTest::newRow("up at 250 stays") << 250 << int(Qt::Key_Up) << 250;
        QTest::newRow("down at 55 stays") << 55 << int(Qt::Key_Down) << 55;
        QTest::newRow("up") << 200 << int(Qt::Key_Up) << 210;
        QTest::newRow("down") << 200 << int(Qt::Key_Down) << 190;
        // A stored 1000 ends as 245 after Down, which is 255 − 10. The stored value is brought
        // into range before the step.
        QTest::newRow("stored beyond the range") << 1000 << int(Qt::Key_Down) << 245;
    }
    void opacityKeysStoreTheValue()
    {
        QFETCH(int, alpha);
        QFETCH(int, key);
        QFETCH(int, stored);
        Fixture f;
        f.controller->Options->SetInt(optDropAlpha, alpha);
        TfoDropTarget target;
        // Changed after construction: the key press works from the value the target read when it
        // was built, then writes its result back over the -7.
        f.controller->Options->SetInt(optDropAlpha, -7);
        QTest::keyClick(&target, Qt::Key(key));
        QCOMPARE(target.Alpha(), stored);
        QCOMPARE(f.controller->Options->GetInt(optDropAlpha), stored);
        // Opacity is the stored value scaled to 0…1, for example 210 / 255.
        QCOMPARE(target.windowOpacity(), stored / 255.0);
    }

    void positionKeptOnScreen_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<QPoint>("expected");
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QTest::newRow("on screen") << 100 << 50 << QPoint(100, 50);
        // Every position off or partly off the screen expects the same replacement point; x and y
        // are corrected separately, as the `above` and `below` rows show.
        QTest::newRow("beyond the right edge") << screen.width() + 500 << 50 << QPoint(screen.width() - 37, 50);
        QTest::newRow("half over the right edge") << screen.width() - 10 << 50 << QPoint(screen.width() - 37, 50);
        QTest::newRow("left of the screen") << -3 << 50 << QPoint(screen.width() - 37, 50);
        QTest::newRow("above the screen") << 100 << -1 << QPoint(100, 32);
        QTest::newRow("below the screen") << 100 << screen.height() << QPoint(100, 32);
    }
    // The stored position opens on screen, and hiding stores it back.
    void positionKeptOnScreen()
    {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(QPoint, expected);
        Fixture f;
        f.controller->Options->SetInt(optDropLeft, left);
        f.controller->Options->SetInt(optDropTop, top);
        // Showing the target must not add it to the open forms list; the count is compared after
        // showing.
        const int forms = OpenForms().count();
        ShowDropTarget(true);
        QVERIFY(DropTarget());
        QCOMPARE(DropTarget()->pos(), expected);
        QCOMPARE(DropTarget()->windowTitle(), QStringLiteral("Drop"));
        QVERIFY(DropTarget()->windowFlags().testFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
        QCOMPARE(OpenForms().count(), forms);
        ShowDropTarget(false);
        QVERIFY(!DropTarget());
        // Hiding writes the corrected position back, not the off-screen one stored before.
        QCOMPARE(f.controller->Options->GetInt(optDropLeft), expected.x());
        QCOMPARE(f.controller->Options->GetInt(optDropTop), expected.y());
    }

    void magnetSnapsToNearEdges_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("expected");
        // 8 pixels from the left and 10 from the top both snap to 0.
        QTest::newRow("near the left and top") << QRect(8, 10, 32, 32) << QPoint(0, 0);
        // The frame sits 9 pixels from the right and 10 from the bottom, and snaps to 800 − 32 and
        // 600 − 32.
        QTest::newRow("near the right and bottom") << QRect(800 - 32 - 9, 600 - 32 - 10, 32, 32) << QPoint(768, 568);
        // 11 pixels from the left does not snap, so the snapping distance lies between 10 and 11.
        QTest::newRow("away from the edges") << QRect(11, 300, 32, 32) << QPoint(11, 300);
    }
    void magnetSnapsToNearEdges()
    {
        QFETCH(QRect, frame);
        QFETCH(QPoint, expected);
        QCOMPARE(TfoDropTarget::Snapped(frame, QRect(0, 0, 800, 600)), expected);
    }

    // Dropped project files open as projects, other files go to the tool
    // plug-ins, addresses are added with or without the add dialog.
    void dropsReachTheirCommands()
    {
        Fixture f;
        TfoDropTarget target;
        {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x/project.SPF")),
                          QUrl::fromLocalFile(QStringLiteral("/tmp/x/picture.png"))});
            drop(&target, &data, Qt::NoModifier);
        }
        // The upper-case `.SPF` is still recognised as a project. The picture goes to the tool
        // plug-in, and no download is added for either file.
        QCOMPARE(f.windows->projects, QStringList{QStringLiteral("/tmp/x/project.SPF")});
        QVERIFY(f.log().contains(QStringLiteral("tool:OpenUrl /tmp/x/picture.png")));
        QVERIFY(f.added.isEmpty());

        {
            QMimeData data;
            data.setUrls({QUrl(QStringLiteral("fake://host/a.bin"))});
            // With Ctrl the address is added directly and no dialog is shown.
            drop(&target, &data, Qt::ControlModifier);
        }
        QCOMPARE(f.added, QStringList{QStringLiteral("fake://host/a.bin")});
        QCOMPARE(f.windows->dialogs, 0);

        {
            QMimeData data;
            // Leading blanks, CRLF, blank lines and a trailing newline are all accepted; exactly
            // two addresses come through.
            data.setText(QStringLiteral("  fake://host/b.bin\r\n\r\nfake://host/c.bin\n"));
            drop(&target, &data, Qt::NoModifier);
        }
        // Without a modifier, one dialog is shown for each address. `mid(1)` skips `a.bin` from
        // the previous drop.
        QCOMPARE(f.windows->dialogs, 2);
        QCOMPARE(f.added.mid(1), (QStringList{QStringLiteral("fake://host/b.bin"), QStringLiteral("fake://host/c.bin")}));
    }

    // Text from outside is capped: so many addresses, so long each.
    void hostileTextIsCapped()
    {
        Fixture f;
        TfoDropTarget target;
        QString text;
        text += QStringLiteral("fake://host/") + QString(TfoDropTarget::MaxAddressLength, QLatin1Char('a')) + u'\n';
        for (int i = 0; i < 5000; ++i)
            text += QStringLiteral("fake://host/%1\n").arg(i);
        QMimeData data;
        data.setText(text);
        drop(&target, &data, Qt::ControlModifier);
        // Of the 5000 short addresses, only `MaxDroppedItems` are added, and the log reports that
        // the rest were left out.
        QCOMPARE(f.added.size(), TfoDropTarget::MaxDroppedItems);
        QCOMPARE(f.added.first(), QStringLiteral("fake://host/0"));
        QVERIFY(f.log().contains(QStringLiteral("left out")));
    }

    // Clicks with a modifier run the main window's commands; a plain click
    // runs none, a drag moves the window instead.
    void modifierClicksRunCommands()
    {
        Fixture f;
        QWidget host;
        QStringList ran;
        QList<QAction *> commands;
        for (const char *name : {"actQuickDown", "actNewJob", "actOptions", "actRestore"}) {
            auto *action = new QAction(&host);
            connect(action, &QAction::triggered, this, [&ran, name] { ran.append(QLatin1String(name)); });
            commands << action;
        }
        // The registered slots are four actions followed by a null. `host` owns the actions, so
        // they live until the end of the test.
        SetDropTargetHost({commands[0], commands[1], commands[2], commands[3], nullptr});
        f.controller->Options->SetInt(optDropLeft, 100);
        f.controller->Options->SetInt(optDropTop, 100);
        ShowDropTarget(true);
        TfoDropTarget *target = DropTarget();
        QVERIFY(QTest::qWaitForWindowExposed(target));

        // Expected mapping: a plain click runs nothing, Ctrl runs `actQuickDown`, Shift runs
        // `actNewJob`, Alt runs `actOptions`, Ctrl+Shift runs `actQuickDown` again, and a double
        // click runs `actRestore`.
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseClick(target, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
        QTest::mouseClick(target, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 5));
        QTest::mouseClick(target, Qt::LeftButton, Qt::AltModifier, QPoint(5, 5));
        QTest::mouseClick(target, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, QPoint(5, 5));
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // `QTRY_COMPARE` waits, so commands that run later from the event loop are still counted.
        QTRY_COMPARE(ran, (QStringList{QStringLiteral("actQuickDown"), QStringLiteral("actNewJob"),
                                       QStringLiteral("actOptions"), QStringLiteral("actQuickDown"),
                                       QStringLiteral("actRestore")}));

        ran.clear();
        QTest::mousePress(target, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
        // A move of (40, 20) between press and release counts as a drag even with Ctrl held. The
        // window moves from (100, 100) to (140, 120) and no command runs.
        QTest::mouseMove(target, QPoint(45, 25));
        QTest::mouseRelease(target, Qt::LeftButton, Qt::ControlModifier, QPoint(45, 25));
        QTest::qWait(50);
        QVERIFY(ran.isEmpty());
        // The drag also stores the new position in the options straight away, without hiding the
        // target.
        QCOMPARE(target->pos(), QPoint(140, 120));
        QCOMPARE(f.controller->Options->GetInt(optDropLeft), 140);
        QCOMPARE(f.controller->Options->GetInt(optDropTop), 120);
        // Clears the registered actions before `host`, which owns them, is destroyed.
        SetDropTargetHost({});
    }

    // A skin larger than the built-in look opens whole on the screen: the
    // window is placed at the skin picture's size.
    void largerSkinOpensOnScreen()
    {
        Fixture f;
        QVERIFY(filled(64, 48, qRgb(0, 0, 255)).save(f.skin(QStringLiteral("Big")) + QStringLiteral("Active.bmp"), "BMP"));
        f.controller->Skins->SetDrop(QStringLiteral("Big"));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        f.controller->Options->SetInt(optDropLeft, screen.width() - 40);
        f.controller->Options->SetInt(optDropTop, screen.height() - 40);
        ShowDropTarget(true);
        QVERIFY(DropTarget());
        // The window takes the 64×48 size of the skin picture instead of the built-in 32×32.
        QCOMPARE(DropTarget()->size(), QSize(64, 48));
        // The stored position lies near the bottom-right corner. The window is moved so that all
        // 64×48 pixels lie on the primary screen.
        QCOMPARE(DropTarget()->pos(), QPoint(screen.width() - 69, 48));
        QVERIFY(screen.contains(DropTarget()->geometry()));
        // Optional screenshot, taken only when the grab-folder environment variable is set. It
        // does not affect the result.
        if (qEnvironmentVariableIsSet("SIVANO_GRAB_DIR")) {
            DropTarget()->Update(QStringLiteral("695.7 K"), 695700);
            DropTarget()->grab().save(qEnvironmentVariable("SIVANO_GRAB_DIR") + QStringLiteral("/droptarget-big.png"));
        }
    }

    // The speed hint shows when the pointer rests on the target, although
    // the target never takes the focus from the user's window.
    void hintShowsOnHover()
    {
        Fixture f;
        ShowDropTarget(true);
        TfoDropTarget *target = DropTarget();
        QVERIFY(target);
        QVERIFY(QTest::qWaitForWindowExposed(target));
        // The user works in another window.
        QWidget work;
        work.show();
        work.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&work));
        QVERIFY(!target->isActiveWindow());
        target->Update(QStringLiteral("2.5 K"), 2500);
        // Two moves inside the window are used to trigger the hover hint.
        QTest::mouseMove(target, QPoint(10, 10));
        QTest::mouseMove(target, QPoint(12, 12));
        // The hint may take a while to appear, so the test waits up to 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 5000);
        QVERIFY2(QToolTip::text().contains(QStringLiteral("2.5 K")), qPrintable(QToolTip::text()));
        if (qEnvironmentVariableIsSet("SIVANO_GRAB_DIR")) {
            const QString folder = qEnvironmentVariable("SIVANO_GRAB_DIR");
            target->grab().save(folder + QStringLiteral("/droptarget.png"));
            // The hint is a separate top-level widget of class `QTipLabel`, found among the
            // top-level widgets to grab it.
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->inherits("QTipLabel") && widget->isVisible())
                    widget->grab().save(folder + QStringLiteral("/droptarget-hint.png"));
            }
        }
        // Showing the hint must not have taken the focus from `work`.
        QVERIFY(work.isActiveWindow());
    }

    // A skin chosen in the settings reaches the open target; closing it any
    // way leaves no reference behind.
    void skinChangeAndClose()
    {
        Fixture f;
        QVERIFY(filled(48, 24, qRgb(0, 0, 255)).save(f.skin(QStringLiteral("Wide")) + QStringLiteral("Active.bmp"),
                                                   "BMP"));
        ShowDropTarget(true);
        QVERIFY(DropTarget());
        // Choosing a skin in the settings reloads the already open target; no reopening is needed.
        f.controller->Skins->SetDrop(QStringLiteral("Wide"));
        QCOMPARE(DropTarget()->ActivePicture.size(), QSize(48, 24));
        // After an update the window takes the new picture's 48×24 size.
        DropTarget()->Update(QStringLiteral("1 k"), 1);
        QCOMPARE(DropTarget()->size(), QSize(48, 24));
        // Escape is not the dialog's here: the target stays.
        QTest::keyClick(DropTarget(), Qt::Key_Escape);
        // The target is still visible after Escape.
        QVERIFY(DropTarget()->isVisible());
        // After an ordinary close the shared instance is gone; `QTRY_VERIFY` waits for it to be
        // cleared.
        DropTarget()->close();
        QTRY_VERIFY(!DropTarget());
        // Both calls run with no target open. The test expects them to return without one.
        UpdateDropTarget(QStringLiteral("1 k"), 1);
        SaveDropTargetPosition();
    }
};

// Provides `main`, which creates a `QApplication` for the widget tests and runs every private slot
// of `TestDropTarget`.
QTEST_MAIN(TestDropTarget)
#include "tst_droptarget.moc"
