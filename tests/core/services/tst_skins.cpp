/*
 * Qt Test cases for TSkins, run inside a TempProgramFolder whose Skins subfolders the tests fill
 * with ICO files, junk files and empty folders. SetTray loads icons from Skins/Tray/<name> and
 * keeps the built-in icon for each file that is absent or unreadable. SetBars reports the
 * Skins/ToolBars folder through the BarsChanged and PluginsSkin hooks, and the List methods append
 * subfolder names. LoadFromXml and SaveToXml carry the four names Tray, Bars, Drop and Down. A
 * tray or bars name that is not a single plain folder name, or that names no existing folder, is
 * emptied and gives the built-in look.
 */
#include "common/testsupport.h"
#include "core/services/skins.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

namespace {

// The colour in the middle of an icon, which tells the pictures apart.
QRgb centre(const QIcon &icon)
{
    // A null icon reads as 0. Otherwise this takes the pixel at the middle of a 16x16 rendering,
    // enough to tell the solid test colours from the built-in pictures.
    return icon.isNull() ? 0 : icon.pixmap(16, 16).toImage().pixel(8, 8);
}

void writeIcon(const QString &path, const QColor &colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    // A failed QVERIFY returns from this helper only, so the calling test carries on but is marked
    // failed.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY2(image.save(path, "ICO"), qPrintable(path));
}

void writeFile(const QString &path, const QByteArray &data)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Writes raw bytes, used here for a broken icon and for a stray file that is not a folder.
    file.write(data);
}

// Skins with every hook call recorded.
struct Rig
{
    TSkins skins;
    QStringList calls;

    // The hook lambdas capture this, so every hook call lands in this Rig's calls list.
    Rig()
    {
        TSkinsHooks hooks;
        hooks.BarsChanged = [this](const QString &folder) { calls << QStringLiteral("bars:") + folder; };
        hooks.PluginsSkin = [this](const QString &folder) { calls << QStringLiteral("plugins:") + folder; };
        hooks.DropChanged = [this](const QString &name) { calls << QStringLiteral("drop:") + name; };
        skins.setHooks(hooks);
    }
};

} // namespace

class TestSkins : public QObject
{
    Q_OBJECT

private slots:
    // With no element, LoadFromXml leaves the names empty and TrayState at -1. It still provides
    // non-null built-in icons, whose on and off pictures differ.
    void builtInWithoutSkinsElement()
    {
        TempProgramFolder home;
        Rig rig;
        rig.skins.LoadFromXml(nullptr);
        QCOMPARE(rig.skins.Tray, QString());
        QCOMPARE(rig.skins.Bars, QString());
        QCOMPARE(rig.skins.TrayState, -1);
        QVERIFY(!rig.skins.TrayOn.isNull() && !rig.skins.TrayOff.isNull() && !rig.skins.TrayPopup.isNull());
        QVERIFY(centre(rig.skins.TrayOn) != centre(rig.skins.TrayOff));
        // The tool-bar name was already empty: nothing to hand on.
        QCOMPARE(rig.calls, QStringList());
    }

    // A skin folder holding an active icon (its name in another case) and a
    // broken pop-up icon: only the active icon changes.
    void traySkinReplacesWhatItHas()
    {
        TempProgramFolder home;
        writeIcon(home.filePath(QStringLiteral("Skins/Tray/Blue/ON.ICO")), Qt::blue);
        writeFile(home.filePath(QStringLiteral("Skins/Tray/Blue/Popup.ico")), "not an icon at all");
        Rig rig;
        // Loads the built-in look first, to record the off and pop-up colours that the skin must
        // leave alone.
        rig.skins.SetTray(QString());
        const QRgb off = centre(rig.skins.TrayOff);
        const QRgb popup = centre(rig.skins.TrayPopup);

        // Set to 0 so the check below shows that a new tray name resets TrayState to -1.
        rig.skins.TrayState = 0;
        rig.skins.SetTray(QStringLiteral("Blue"));
        QCOMPARE(rig.skins.Tray, QStringLiteral("Blue"));
        QCOMPARE(rig.skins.TrayState, -1);
        QCOMPARE(centre(rig.skins.TrayOn), QColor(Qt::blue).rgb());
        QCOMPARE(centre(rig.skins.TrayOff), off);
        QCOMPARE(centre(rig.skins.TrayPopup), popup);

        // The same name again reloads nothing and leaves the state alone.
        rig.skins.TrayState = 1;
        // Overwritten in red. The icon still reads blue afterwards, which shows that nothing was
        // reloaded.
        writeIcon(home.filePath(QStringLiteral("Skins/Tray/Blue/ON.ICO")), Qt::red);
        rig.skins.SetTray(QStringLiteral("Blue"));
        QCOMPARE(rig.skins.TrayState, 1);
        QCOMPARE(centre(rig.skins.TrayOn), QColor(Qt::blue).rgb());
    }

    // Names that are not one plain folder name, or name no folder, fall
    // back to the built-in look.
    void trayNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing folder") << "Nowhere";
        QTest::newRow("parent") << "..";
        QTest::newRow("climbing out") << "../../Skins/Tray/Blue";
        QTest::newRow("nested") << "Blue/Deeper";
        QTest::newRow("backslash") << "..\\Blue";
        QTest::newRow("absolute") << "/tmp";
    }

    void trayNames()
    {
        QFETCH(QString, name);
        TempProgramFolder home;
        // Decoy blue icons sit in the nested folder, the plain Blue folder and a tmp folder under
        // the program folder, so any name that slipped through would show blue.
        writeIcon(home.filePath(QStringLiteral("Skins/Tray/Blue/Deeper/On.ico")), Qt::blue);
        writeIcon(home.filePath(QStringLiteral("Skins/Tray/Blue/On.ico")), Qt::blue);
        writeIcon(home.filePath(QStringLiteral("tmp/On.ico")), Qt::blue);
        Rig rig;
        rig.skins.SetTray(name);
        // The name is emptied rather than kept as given.
        QCOMPARE(rig.skins.Tray, QString());
        QVERIFY(!rig.skins.TrayOn.isNull());
        QVERIFY(centre(rig.skins.TrayOn) != QColor(Qt::blue).rgb());
    }

    // SetBars passes the full folder path, with a trailing slash, to BarsChanged and then to
    // PluginsSkin, in that order.
    void toolBars()
    {
        TempProgramFolder home;
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Skins/ToolBars/Dark"))));
        Rig rig;
        const QString dark = home.filePath(QStringLiteral("Skins/ToolBars/Dark/"));
        rig.skins.SetBars(QStringLiteral("Dark"));
        QCOMPARE(rig.skins.Bars, QStringLiteral("Dark"));
        QCOMPARE(rig.calls, (QStringList{"bars:" + dark, "plugins:" + dark}));

        // A missing folder empties the name but still names the folder.
        rig.calls.clear();
        const QString gone = home.filePath(QStringLiteral("Skins/ToolBars/Gone/"));
        rig.skins.SetBars(QStringLiteral("Gone"));
        QCOMPARE(rig.skins.Bars, QString());
        QCOMPARE(rig.calls, (QStringList{"bars:" + gone, "plugins:" + gone}));

        // A name that is no plain folder name names no folder at all.
        rig.calls.clear();
        rig.skins.SetBars(QStringLiteral("../../etc"));
        QCOMPARE(rig.skins.Bars, QString());
        // Both hooks still run, each with an empty folder.
        QCOMPARE(rig.calls, (QStringList{"bars:", "plugins:"}));
    }

    // ListDrop appends only subfolder names, skipping readme.txt, and keeps what the list already
    // held. The appended names are sorted before comparing, so their order is not checked. No
    // ToolBars or Downloads skins exist here, so those lists stay empty.
    void listsFoldersOnly()
    {
        TempProgramFolder home;
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Skins/Drop/Glass"))));
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Skins/Drop/Metal"))));
        writeFile(home.filePath(QStringLiteral("Skins/Drop/readme.txt")), "x");
        TSkins skins;
        QStringList list{QStringLiteral("kept")};
        skins.ListDrop(list);
        std::sort(list.begin() + 1, list.end());
        QCOMPARE(list, (QStringList{"kept", "Glass", "Metal"}));
        QStringList none;
        skins.ListBars(none);
        skins.ListDownloads(none);
        QCOMPARE(none, QStringList());
    }

    void settingsRoundTrip()
    {
        TempProgramFolder home;
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Skins/Tray/Blue"))));
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Skins/ToolBars/Dark"))));

        // Saved before anything was loaded: the tray name is empty, not the
        // marker that forces the first load.
        XmlElement fresh(QStringLiteral("Skins"));
        TSkins().SaveToXml(&fresh);
        // The "?" default tells a missing attribute from an empty one: the fresh save must write
        // Tray, and write it empty.
        QCOMPARE(fresh.attribute(QStringLiteral("Tray"), QStringLiteral("?")), QString());

        XmlElement stored(QStringLiteral("Skins"));
        stored.setAttribute(QStringLiteral("Tray"), QStringLiteral("Blue"));
        stored.setAttribute(QStringLiteral("Bars"), QStringLiteral("Dark"));
        stored.setAttribute(QStringLiteral("Drop"), QStringLiteral("Glass"));
        stored.setAttribute(QStringLiteral("Down"), QStringLiteral("Small"));
        Rig rig;
        // The Drop hook is the last one called during the load. Down keeps "Small" although no
        // folder for it exists.
        rig.skins.LoadFromXml(&stored);
        QCOMPARE(rig.calls.last(), QStringLiteral("drop:Glass"));
        QCOMPARE(rig.skins.Down, QStringLiteral("Small"));

        XmlElement saved(QStringLiteral("Skins"));
        rig.skins.SaveToXml(&saved);
        // All four names come back as stored, including Drop and Down, for which no folders were
        // created.
        for (const char *name : {"Tray", "Bars", "Drop", "Down"})
            QCOMPARE(saved.attribute(QString::fromLatin1(name)), stored.attribute(QString::fromLatin1(name)));
    }
};

// The full application main, since icons and pixmaps need a GUI application.
QTEST_MAIN(TestSkins)
#include "tst_skins.moc"
