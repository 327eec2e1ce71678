#include "core/options.h"
#include "core/services/popup.h"
#include "core/services/shortcuts.h"
#include "base/xmldocument.h"
#include "common/fakedesktop.h"

#include <QTest>

using Kind = TSPopupThread::Kind;
Q_DECLARE_METATYPE(TSPopupThread::Kind)

namespace {

FakeDesktopWindows::Window browserWindow(WindowId id, const QString &cls, const QString &title,
                                         const QRect &frame = QRect(100, 100, 800, 600))
{
    FakeDesktopWindows::Window w;
    w.id = id;
    w.info.className = cls;
    w.info.title = title;
    w.info.frame = frame;
    w.info.visible = true;
    return w;
}

// A pop-up killer on fake windows with every report collected.
struct Rig
{
    FakeDesktopWindows windows;
    FakeKeyboardState keyboard;
    FakeBrowserDde dde;
    TOptions options;
    TShortCuts shortCuts{nullptr, &keyboard};
    QStringList log;
    QStringList hints;
    int killed = 0;
    std::unique_ptr<TSPopup> popup;

    Rig()
    {
        shortCuts.LoadFromXml(nullptr);
        TSPopupHooks hooks;
        hooks.Log = [this](const QString &text, bool detail) { log << (detail ? "detail:" : "") + text; };
        hooks.PopupKilled = [this] { ++killed; };
        hooks.Notify = [this](const QString &title, const QString &text) { hints << title + "|" + text; };
        popup = std::make_unique<TSPopup>(TSPopupServices{&windows, &keyboard, &dde, &shortCuts, &options}, hooks);
    }

    // Waits until the watcher has run at least one whole pass from now.
    bool waitForPass()
    {
        const int start = windows.enumerations();
        return QTest::qWaitFor([&] { return windows.enumerations() >= start + 2; }, 10000);
    }
};

} // namespace

class TestPopup : public QObject
{
    Q_OBJECT

private slots:
    void classify_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("hasParent");
        QTest::addColumn<QString>("browsers"); // E, N, O switched on
        QTest::addColumn<Kind>("expected");
        QTest::newRow("MDI always") << "BrowserWindowMDI" << "" << false << "" << Kind::Browser;
        QTest::newRow("OUIWINDOW always") << "OUIWINDOW" << "" << false << "" << Kind::Browser;
        QTest::newRow("OpWindow child always") << "OpWindow" << "" << true << "" << Kind::Browser;
        QTest::newRow("OpWindow top, Opera on") << "OpWindow" << "" << false << "O" << Kind::Container;
        QTest::newRow("OpWindow top, Opera off") << "OpWindow" << "" << false << "EN" << Kind::Ignored;
        QTest::newRow("Opera main") << "Opera Main Window" << "" << false << "O" << Kind::Container;
        QTest::newRow("Opera main, Opera off") << "Opera Main Window" << "" << false << "EN" << Kind::Ignored;
        QTest::newRow("IEFrame") << "IEFrame" << "" << false << "E" << Kind::Browser;
        QTest::newRow("IEFrame, Explorer off") << "IEFrame" << "" << false << "NO" << Kind::Ignored;
        QTest::newRow("AOL child") << "AOL Child" << "" << false << "E" << Kind::Browser;
        QTest::newRow("NeoPlanet dialog") << "#32770" << "Welcome - NeoPlanet" << false << "E" << Kind::Browser;
        QTest::newRow("other dialog") << "#32770" << "Save as" << false << "E" << Kind::Ignored;
        QTest::newRow("AOL frame") << "AOL Frame25" << "" << false << "E" << Kind::Container;
        QTest::newRow("Avant") << "TfrmAvantBrowser" << "" << false << "E" << Kind::Container;
        QTest::newRow("Mozilla") << "MozillaWindowClass" << "" << false << "N" << Kind::Browser;
        QTest::newRow("Mozilla, Netscape off") << "MozillaWindowClass" << "" << false << "E" << Kind::Ignored;
        QTest::newRow("Afx Netscape") << "Afx:400000:8" << "Home - Netscape" << false << "N" << Kind::Browser;
        QTest::newRow("Afx other") << "Afx:400000:8" << "Editor" << false << "N" << Kind::Ignored;
        QTest::newRow("class is exact") << "iefraME" << "" << false << "ENO" << Kind::Ignored;
        // The browsers run here, by the WM_CLASS class part they carry.
        QTest::newRow("Firefox") << "firefox" << "" << false << "N" << Kind::Browser;
        QTest::newRow("Firefox ESR") << "firefox-esr" << "" << false << "N" << Kind::Browser;
        QTest::newRow("older Firefox") << "Firefox" << "" << false << "N" << Kind::Browser;
        QTest::newRow("Firefox, Netscape off") << "firefox" << "" << false << "EO" << Kind::Ignored;
        QTest::newRow("Chromium") << "Chromium" << "" << false << "E" << Kind::Browser;
        QTest::newRow("Chrome") << "Google-chrome" << "" << false << "E" << Kind::Browser;
        QTest::newRow("Epiphany") << "Epiphany" << "" << false << "E" << Kind::Browser;
        QTest::newRow("Epiphany by its id") << "org.gnome.Epiphany" << "" << false << "E" << Kind::Browser;
        QTest::newRow("Falkon") << "Falkon" << "" << false << "E" << Kind::Browser;
        QTest::newRow("Konqueror") << "konqueror" << "" << false << "E" << Kind::Browser;
        QTest::newRow("Chromium, Explorer off") << "Chromium" << "" << false << "NO" << Kind::Ignored;
        QTest::newRow("a name that only starts alike") << "chromium-extra" << "" << false << "ENO" << Kind::Ignored;
        QTest::newRow("terminal") << "XTerm" << "casino" << false << "ENO" << Kind::Ignored;
    }
    void classify()
    {
        QFETCH(QString, cls);
        QFETCH(QString, title);
        QFETCH(bool, hasParent);
        QFETCH(QString, browsers);
        QFETCH(Kind, expected);
        WindowInfo info;
        info.className = cls;
        info.title = title;
        info.hasParent = hasParent;
        QCOMPARE(TSPopupThread::Classify(info, browsers.contains('E'), browsers.contains('N'), browsers.contains('O')),
                 expected);
    }

    void looksLikeAd_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("desktop");
        QTest::addColumn<bool>("expected");
        const QRect screen(0, 0, 1024, 768);
        QTest::newRow("banner 468x60") << QRect(10, 10, 468, 60) << screen << true;
        QTest::newRow("600x60") << QRect(10, 10, 600, 60) << screen << false;
        QTest::newRow("350x50 corner") << QRect(10, 10, 350, 50) << screen << true;
        QTest::newRow("550x200 corner") << QRect(10, 10, 550, 200) << screen << true;
        QTest::newRow("349x50") << QRect(10, 10, 349, 50) << screen << false;
        QTest::newRow("551x200") << QRect(10, 10, 551, 200) << screen << false;
        QTest::newRow("square 200") << QRect(10, 10, 200, 200) << screen << true;
        QTest::newRow("square 250") << QRect(10, 10, 250, 250) << screen << true;
        QTest::newRow("251x250") << QRect(10, 10, 251, 250) << screen << false;
        QTest::newRow("200x251") << QRect(10, 10, 200, 251) << screen << false;
        QTest::newRow("normal window") << QRect(10, 10, 800, 600) << screen << false;
        QTest::newRow("off to the right") << QRect(1100, 10, 800, 600) << screen << true;
        QTest::newRow("off below") << QRect(10, 800, 800, 600) << screen << true;
        QTest::newRow("on the right edge") << QRect(1024, 10, 800, 600) << screen << false;
        QTest::newRow("on a second monitor") << QRect(1100, 10, 800, 600) << QRect(0, 0, 2048, 768) << false;
        QTest::newRow("beyond both monitors") << QRect(2100, 10, 800, 600) << QRect(0, 0, 2048, 768) << true;
    }
    void looksLikeAd()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, desktop);
        QFETCH(bool, expected);
        QCOMPARE(TSPopupThread::LooksLikeAd(frame, desktop), expected);
    }

    // One pass of a watcher that is not running, on the calling thread.
    void onePass()
    {
        FakeDesktopWindows windows;
        windows.addWindow(browserWindow(1, "MozillaWindowClass", "Ad", QRect(10, 10, 468, 60)));
        windows.addWindow(browserWindow(2, "MozillaWindowClass", "Wide", QRect(10, 10, 600, 60)));
        auto minimised = browserWindow(3, "MozillaWindowClass", "Small", QRect(10, 10, 468, 60));
        minimised.info.minimised = true;
        windows.addWindow(minimised);
        windows.addWindow(browserWindow(4, "MozillaWindowClass", "Big CASINO offer"));
        windows.addWindow(browserWindow(5, "XTerm", "casino"));
        windows.addWindow(browserWindow(6, "IEFrame", "casino")); // Explorer is off
        windows.addWindow(browserWindow(7, "MozillaWindowClass", "News"));
        // Inside an Opera main window: its own children are judged.
        windows.addWindow(browserWindow(8, "Opera Main Window", "casino"));
        auto page = browserWindow(9, "OpWindow", "Casino page");
        page.parent = 8;
        windows.addWindow(page);
        auto plain = browserWindow(10, "OpWindow", "Mail");
        plain.parent = 8;
        windows.addWindow(plain);

        TSPopupThread thread(&windows);
        thread.Netscape = true;
        thread.Opera = true;
        thread.Heuristic = true;
        thread.SetTitles({"*casino*"});
        QStringList reports;
        thread.OnKilled = [&](const QString &title, const QString &rule) { reports << title + "/" + rule; };
        thread.CheckWindows();

        QCOMPARE(windows.closed(), QList<WindowId>({1, 4, 9}));
        QCOMPARE(reports, QStringList({"Ad/Heuristic", "Big CASINO offer/*casino*", "Casino page/*casino*"}));
        QVERIFY(windows.contains(8));

        // With the heuristic off only the title rules close windows.
        windows.addWindow(browserWindow(11, "MozillaWindowClass", "Ad", QRect(10, 10, 468, 60)));
        thread.Heuristic = false;
        thread.CheckWindows();
        QVERIFY(windows.contains(11));
    }

    // A window that has been asked to close and is still there is neither
    // asked nor reported again; one that cannot be asked is not reported.
    void closeRequestsAreNotRepeated()
    {
        FakeDesktopWindows windows;
        windows.addWindow(browserWindow(1, "MozillaWindowClass", "casino"));
        TSPopupThread thread(&windows);
        thread.Netscape = true;
        thread.SetTitles({"casino"});
        int reports = 0;
        thread.OnKilled = [&](const QString &, const QString &) { ++reports; };

        windows.setCloseRefused(true);
        thread.CheckWindows();
        QCOMPARE(reports, 0);

        windows.setCloseRefused(false);
        thread.CheckWindows();
        QCOMPARE(reports, 1);
        windows.addWindow(browserWindow(1, "MozillaWindowClass", "casino")); // still closing
        thread.CheckWindows();
        QCOMPARE(reports, 1);
        windows.removeWindow(1);
        thread.CheckWindows();
        windows.addWindow(browserWindow(1, "MozillaWindowClass", "casino")); // the id is reused
        thread.CheckWindows();
        QCOMPARE(reports, 2);
    }

    void reportsThroughTheController()
    {
        Rig rig;
        rig.options.SetBool(optHintPopupKilled, true);
        rig.windows.addWindow(browserWindow(1, "MozillaWindowClass", "Ad 50% off", QRect(10, 10, 468, 60)));
        rig.popup->SetHeuristic(true);
        rig.popup->SetNetscape(true);
        QTRY_COMPARE(rig.killed, 1);
        QCOMPARE(rig.log, QStringList({"POPUP: Killed Ad 50% off (Heuristic)"}));
        QCOMPARE(rig.hints, QStringList({"Popup Killed|Popup Ad 50% off killed"}));

        rig.options.SetBool(optHintPopupKilled, false);
        rig.windows.addWindow(browserWindow(2, "MozillaWindowClass", "Ad", QRect(10, 10, 468, 60)));
        QTRY_COMPARE(rig.killed, 2);
        QCOMPARE(rig.hints.size(), 1);
    }

    void bypass_data()
    {
        QTest::addColumn<QList<int>>("held");
        QTest::addColumn<bool>("bypassActive");
        QTest::addColumn<bool>("scrollLockOption");
        QTest::addColumn<bool>("scrollLockOn");
        QTest::addColumn<bool>("closed");
        QTest::newRow("Ctrl held") << QList<int>{17} << true << false << false << false;
        QTest::newRow("Ctrl and Shift held") << QList<int>{17, 16} << true << false << false << true;
        QTest::newRow("bypass key off") << QList<int>{17} << false << false << false << true;
        QTest::newRow("Scroll Lock on") << QList<int>{} << true << true << true << false;
        QTest::newRow("Scroll Lock not watched") << QList<int>{} << true << false << true << true;
        QTest::newRow("Scroll Lock off") << QList<int>{} << true << true << false << true;
    }
    void bypass()
    {
        QFETCH(QList<int>, held);
        QFETCH(bool, bypassActive);
        QFETCH(bool, scrollLockOption);
        QFETCH(bool, scrollLockOn);
        QFETCH(bool, closed);
        Rig rig;
        rig.keyboard.setKeysDown(QSet<int>(held.begin(), held.end()));
        rig.keyboard.setScrollLock(scrollLockOn);
        rig.shortCuts.SetPopupsActive(bypassActive);
        rig.popup->SetScrollLock(scrollLockOption);
        rig.popup->SetHeuristic(true);
        rig.windows.addWindow(browserWindow(1, "MozillaWindowClass", "Ad", QRect(10, 10, 468, 60)));
        rig.popup->SetNetscape(true);
        if (closed) {
            QTRY_COMPARE(rig.killed, 1);
        } else {
            QVERIFY(rig.waitForPass());
            QVERIFY(rig.windows.contains(1));
            QCOMPARE(rig.killed, 0);
            // Released, the window goes.
            rig.keyboard.setKeysDown({});
            rig.keyboard.setScrollLock(false);
            QTRY_COMPARE(rig.killed, 1);
        }
    }

    void threadFollowsTheBrowserFlags()
    {
        Rig rig;
        QVERIFY(!rig.popup->Thread());
        rig.popup->SetTitles({"*casino*"});
        rig.popup->SetOpera(true);
        QVERIFY(rig.popup->Thread());
        QVERIFY(rig.popup->Thread()->isRunning());
        QVERIFY(rig.popup->Thread()->Opera);
        rig.popup->SetNetscape(true);
        QVERIFY(rig.popup->Thread()->Netscape);

        rig.popup->SetOpera(false);
        rig.popup->SetNetscape(false);
        QVERIFY(!rig.popup->Thread());

        rig.popup->SetTitles({"*poker*"});
        rig.windows.addWindow(browserWindow(1, "MozillaWindowClass", "Poker night"));
        rig.popup->SetNetscape(true);
        QCOMPARE(rig.popup->Thread()->Titles(), QStringList({"*poker*"}));
        QTRY_COMPARE(rig.killed, 1);

        // A change of the patterns reaches the running thread at once.
        rig.windows.addWindow(browserWindow(2, "MozillaWindowClass", "Lottery"));
        QVERIFY(rig.waitForPass());
        QVERIFY(rig.windows.contains(2));
        rig.popup->SetTitles({"*lottery*"});
        QTRY_COMPARE(rig.killed, 2);
    }

    // The watcher is blocked on a report while the object goes: destruction
    // stops it without waiting for the report to be handled.
    void destroyedWhileReporting()
    {
        Rig rig;
        for (WindowId id = 1; id <= 50; ++id)
            rig.windows.addWindow(browserWindow(id, "MozillaWindowClass", "Ad", QRect(10, 10, 468, 60)));
        rig.popup->SetHeuristic(true);
        rig.popup->SetNetscape(true);
        // No events are handled here, so the first report stays queued and
        // the watcher waits for it.
        for (int i = 0; i < 10000 && rig.windows.closed().isEmpty(); ++i)
            QThread::msleep(1);
        QCOMPARE(rig.windows.closed().size(), 1);
        rig.popup.reset();
        QCoreApplication::processEvents();
        QCOMPARE(rig.killed, 0);
        QCOMPARE(rig.windows.closed().size(), 1);
    }

    void loadAndSave()
    {
        Rig rig;
        rig.popup->LoadFromXml(nullptr);
        QVERIFY(rig.popup->Explorer());
        QVERIFY(!rig.popup->Netscape());
        QVERIFY(!rig.popup->Opera());
        QVERIFY(!rig.popup->Heuristic());
        QVERIFY(!rig.popup->ScrollLock());

        XmlDocument doc;
        QVERIFY(doc.loadFromData("<Popups><netscape>-1</netscape><Explorer>0</Explorer>"
                                 "<Urls><Item Value=\"*ads.*\"/><Other Value=\"*track*\"/></Urls>"
                                 "<Titles><Item Value=\"*casino*\"/></Titles></Popups>"));
        rig.popup->LoadFromXml(doc.root());
        QVERIFY(!rig.popup->Explorer());
        QVERIFY(rig.popup->Netscape());
        QVERIFY(!rig.popup->Opera());
        QVERIFY(rig.popup->Heuristic()); // missing: on
        QCOMPARE(rig.popup->Urls(), QStringList({"*ads.*", "*track*"}));
        QCOMPARE(rig.popup->Titles(), QStringList({"*casino*"}));

        XmlElement saved(QStringLiteral("Popups"));
        saved.addChild(QStringLiteral("Stale"));
        rig.popup->SaveToXml(&saved);
        QStringList names;
        for (const XmlElement *child : saved.children())
            names << child->name() + "=" + child->value();
        QCOMPARE(names, QStringList({"Explorer=0", "Netscape=-1", "Opera=0", "Heuristic=-1", "ScrollLock=0", "Urls=",
                                     "Titles="}));
        QCOMPARE(saved.child(QStringLiteral("Urls"))->childAt(1)->name(), QStringLiteral("Item"));
        QCOMPARE(saved.child(QStringLiteral("Urls"))->childAt(1)->attribute(QStringLiteral("Value")),
                 QStringLiteral("*track*"));
    }

    void matchesIgnoreCase()
    {
        Rig rig;
        rig.popup->SetTitles({"*Casino*", "exact"});
        rig.popup->SetUrls({"http://ads.*"});
        QVERIFY(rig.popup->MatchTitle("Grand CASINO royal"));
        QVERIFY(rig.popup->MatchTitle("EXACT"));
        QVERIFY(!rig.popup->MatchTitle("exactly"));
        QVERIFY(rig.popup->MatchUrl("HTTP://Ads.example.com/"));
        QVERIFY(!rig.popup->MatchUrl("http://www.example.com/ads.html"));
    }

    void addForegroundTitle()
    {
        Rig rig;
        rig.popup->SetTitles({"*casino*"});
        rig.windows.addWindow(browserWindow(1, "XTerm", "shell"));
        rig.windows.addWindow(browserWindow(2, "MozillaWindowClass", "Free Prize!"));
        rig.windows.setForeground(1);
        rig.popup->AddForegroundTitle();
        QCOMPARE(rig.popup->Titles(), QStringList({"*casino*"}));
        rig.windows.setForeground(2);
        rig.popup->AddForegroundTitle();
        QCOMPARE(rig.popup->Titles(), QStringList({"*casino*", "Free Prize!"}));
        rig.windows.addWindow(browserWindow(3, "firefox", "Win now"));
        rig.windows.setForeground(3);
        rig.popup->AddForegroundTitle();
        QCOMPARE(rig.popup->Titles(), QStringList({"*casino*", "Free Prize!", "Win now"}));
    }

    void ddeWatchFollowsExplorer()
    {
        Rig rig;
        rig.popup->SetExplorer(true);
        QVERIFY(rig.dde.isStarted());
        QCOMPARE(rig.dde.ownService(), QStringLiteral("SIVANOSPY"));
        rig.popup->SetExplorer(false);
        QVERIFY(!rig.dde.isStarted());
    }

    void operaQuietTime_data()
    {
        QTest::addColumn<int>("operaMsAgo"); // -1: no Opera registration
        QTest::addColumn<bool>("checked");
        QTest::newRow("no Opera") << -1 << true;
        QTest::newRow("10.9 s after Opera") << 10900 << false;
        QTest::newRow("11 s after Opera") << 11000 << true;
        QTest::newRow("right after Opera") << 0 << false;
    }
    void operaQuietTime()
    {
        QFETCH(int, operaMsAgo);
        QFETCH(bool, checked);
        Rig rig;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (operaMsAgo >= 0)
            rig.popup->ServerRegistered("OPERA", "Opera(0x0012)", now.addMSecs(-operaMsAgo));
        rig.popup->ServerRegistered("IEXPLORE", "IExplore(0x0040)", now);
        QCOMPARE(rig.popup->NewWindowPending(), checked);
    }

    void newWindowThroughDde()
    {
        Rig rig;
        rig.popup->SetUrls({"*ads.example*"});
        rig.popup->SetExplorer(true);
        rig.dde.setAnswers("WWW_GetWindowInfo", {"\"\"", "\"\"", "\"http://user:secret@ads.example/x\",\"Win Big\""});
        rig.dde.setAnswers("WWW_OpenURL", {"ok"});
        rig.dde.announce("IEXPLORE", "IEXPLORE(123)");
        QVERIFY(rig.popup->NewWindowPending());
        rig.popup->CheckNewWindow();
        QVERIFY(!rig.popup->NewWindowPending());

        const auto requests = rig.dde.requests();
        QCOMPARE(requests.size(), 4);
        QCOMPARE(requests.at(0).service, QStringLiteral("IEXPLORE"));
        QCOMPARE(requests.at(0).item, QStringLiteral("0xFFFFFFFF,sURL,sTitle"));
        QCOMPARE(requests.at(3).topic, QStringLiteral("WWW_OpenURL"));
        QCOMPARE(requests.at(3).item, QStringLiteral("\"javascript:window.close();\",,123,0x0,,,,"));
        QCOMPARE(rig.killed, 1);
        QCOMPARE(rig.log.size(), 1);
        QVERIFY(rig.log.at(0).startsWith("detail:POPUP: Killed http://ads.example/x => Win Big"));
        QVERIFY(!rig.log.at(0).contains("secret"));

        // Nothing pending: no conversation.
        rig.popup->CheckNewWindow();
        QCOMPARE(rig.dde.requests().size(), 4);
    }

    void killBrowserWindow_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("killed");
        QTest::newRow("title matches") << "\"http://a/\",\"Casino, \"\"Royal\"\"\"" << true;
        QTest::newRow("address matches") << "\"http://ads.example/\",\"News\"" << true;
        QTest::newRow("neither") << "\"http://a/\",\"News\"" << false;
        QTest::newRow("one entry") << "\"http://ads.example/\"" << false;
        QTest::newRow("three entries") << "\"http://ads.example/\",\"a\",\"b\"" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("bare words split at blanks") << "http://ads.example/,Big Win" << false;
    }
    void killBrowserWindow()
    {
        QFETCH(QString, info);
        QFETCH(bool, killed);
        Rig rig;
        rig.popup->SetTitles({"*casino*"});
        rig.popup->SetUrls({"*ads.example*"});
        rig.popup->SetExplorer(true);
        rig.popup->KillBrowserWindow(info, "7");
        QCOMPARE(rig.killed, killed ? 1 : 0);
        QCOMPARE(rig.dde.requests().size(), killed ? 1 : 0);
    }
};

QTEST_MAIN(TestPopup)
#include "tst_popup.moc"
