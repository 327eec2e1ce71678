// The built program on a private X server: the floating drop target opens
// where the settings say (kept whole on screen at its skin's size), shows
// its speed hint under the pointer, a click on it with Shift opens the
// new-job wizard, Ctrl+Shift+T in the main window hides it, and the way out
// keeps that choice and its place in the settings.
#include "common/programcopy.h"
#include "common/xkeyboard.h"
#include "common/xvfbserver.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QImage>
#include <QTest>

namespace {

constexpr int VkEscape = 0x1B;
constexpr int VkT = 0x54;

} // namespace

class TestDropTargetWindow : public QObject
{
    Q_OBJECT

private slots:
    void dropTargetShownUsedHiddenAndKept()
    {
        XvfbServer server;
        if (!server.installed())
            QSKIP("Xvfb is not installed");
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        ProgramCopy program(server.display());
        // Stored beyond the right edge of the 1280 pixel wide screen.
        QVERIFY(program.writeOptions(QStringLiteral("<DisableMentorix>-1</DisableMentorix>"
                                                    "<DropVisible>-1</DropVisible><DropLeft>5000</DropLeft><DropTop>40</DropTop>"
                                                    "<Skins Drop=\"Big\"/>")));
        // A drop skin twice the size of the built-in one.
        QVERIFY(QDir().mkpath(program.filePath(QStringLiteral("Skins/Drop/Big"))));
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(qRgb(0, 0, 160));
        QVERIFY(picture.save(program.filePath(QStringLiteral("Skins/Drop/Big/Active.bmp")), "BMP"));
        QVERIFY(picture.save(program.filePath(QStringLiteral("Skins/Drop/Big/Inactive.bmp")), "BMP"));
        QProcess *running = program.start();
        QVERIFY(running);
        const auto log = [&program] { return program.log(); };

        XKeyboard user(server.display());
        // The target floats whole on the screen, 5 pixels short of its right
        // edge, at the skin's size.
        const WindowId dropTarget = user.waitForWindow(QStringLiteral("Drop"));
        QVERIFY2(dropTarget, qPrintable(user.titles()));
        const std::optional<WindowInfo> target = user.info(dropTarget);
        QVERIFY(target);
        QCOMPARE(target->frame, QRect(1280 - 69, 40, 64, 64));
        // The pointer coming to rest on it shows the speed hint, once the
        // one-second refresh gave it one.
        QTest::qWait(2500);
        const QList<WindowId> before = user.popups();
        bool hinted = false;
        for (int i = 0; i < 10 && !hinted; ++i) {
            user.hover(target->frame.left() - 100, target->frame.bottom() + 100);
            user.hover(target->frame.center().x(), target->frame.center().y());
            hinted = user.waitForNewPopup(before, 2000);
        }
        QVERIFY2(hinted, "no hint over the drop target");
        // Shift and a click on it: the new-job wizard; Escape leaves it.
        QVERIFY(user.click(target->frame.center().x(), target->frame.center().y(), {XKeyboard::ShiftKey}));
        QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QStringLiteral("Opened Form TfoNewJob")), qPrintable(log()), 20000);
        QVERIFY2(user.activate(QStringLiteral("New job")), qPrintable(user.titles()));
        QVERIFY(user.tap(VkEscape));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("Closed Form TfoNewJob")), 20000);
        // Ctrl+Shift+T in the main window hides the target.
        QVERIFY2(user.activate(QStringLiteral("Sivano")), qPrintable(user.titles()));
        QVERIFY(user.chord({XKeyboard::ControlKey, XKeyboard::ShiftKey}, VkT));
        QVERIFY2(user.waitForHidden(dropTarget), qPrintable(user.titles()));
        QVERIFY(ProgramCopy::stop(running));
        XmlDocument doc;
        QVERIFY(doc.loadFromFile(program.filePath(QStringLiteral("Options.xml"))));
        const XmlElement *root = doc.root();
        QCOMPARE(root->child(QStringLiteral("DropVisible"))->value(), QStringLiteral("0"));
        QCOMPARE(root->child(QStringLiteral("DropLeft"))->value(), QString::number(1280 - 69));
        QCOMPARE(root->child(QStringLiteral("DropTop"))->value(), QStringLiteral("40"));
    }
};

QTEST_GUILESS_MAIN(TestDropTargetWindow)
#include "tst_droptargetwindow.moc"
