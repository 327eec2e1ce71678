#include "common/controllerscope.h"
#include "common/fakesivanocore.h"
#include "common/pluginfixtures.h"
#include "contract/plugindownload.h"
#include "base/datecodec.h"
#include "core/engine/history.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/settingeffects.h"
#include "core/services/shortcuts.h"
#include "core/services/statistics.h"
#include "core/sucker.h"
#include "core/headlesswindows.h"
#include "core/interceptor.h"
#include "common/fakedesktop.h"
#include "platform/virtualkeys.h"

#include <QDir>
#include <QTest>

#include <memory>

namespace {

// Records the dialogs the intercept step opens and answers them as the test
// says.
struct InterceptWindows : HeadlessWindows
{
    QStringList calls;
    int againAnswer = AddCancel;
    int promptAnswer = AddDownloadDialogInterface::Ok;
    QString promptReferer;

    struct Prompt : HeadlessAddDownloadDialog
    {
        InterceptWindows *owner;
        explicit Prompt(InterceptWindows *o) : owner(o) {}
        void setReferer(const QString &value) override
        {
            HeadlessAddDownloadDialog::setReferer(value);
            owner->promptReferer = value;
        }
        int exec() override
        {
            owner->calls << QStringLiteral("prompt ") + url;
            return owner->promptAnswer;
        }
    };

    std::unique_ptr<AddDownloadDialogInterface> createAddDownloadDialog() override { return std::make_unique<Prompt>(this); }
    int askAddAgain(const QString &url, bool inQueue) override
    {
        calls << (inQueue ? QStringLiteral("again queued ") : QStringLiteral("again downloaded ")) + url;
        return againAnswer;
    }
    void showAddFilter(const QString &url) override { calls << QStringLiteral("filter ") + url; }
    void showAddUrls(const QString &text) override { calls << QStringLiteral("urls ") + text; }
    // The main window's view switches, apart from the dialogs.
    QStringList views;
    void selectViewForUrl(const QString &text) override { views << QStringLiteral("view ") + text; }
};

// A controller with the fake protocol plug-in (schemes "fake" and
// "fakes"), a keyboard, a clock and windows of the test's own.
struct InterceptFixture
{
    InterceptFixture()
    {
        installFixturePlugin(scope.Folder.path(), QStringLiteral("fakeprotocol"));
        scope->Plugins = std::make_unique<TPlugins>(&core);
        auto w = std::make_unique<InterceptWindows>();
        windows = w.get();
        scope->SetWindowServices(std::move(w));
        scope->ShortCuts = std::make_unique<TShortCuts>(nullptr, &keyboard);
        scope->Interceptor().InterceptClock = [this] { return now; };
        scope->OnDownloadAdd = [this](TSucker *, TPluginDownload *d) {
            if (d)
                added << d->Url;
        };
        const QString downloads = scope.Folder.filePath(QStringLiteral("downloads"));
        QDir().mkpath(downloads);
        scope->Options->SetStr(optDownloadDir, downloads + QLatin1Char('/'));
        scope->Options->SetBool(optMonitorPrompt, false);
        scope->Options->SetBool(optMonitorCtrl, false);
        scope->Options->SetBool(optMonitorLeech, false);
        scope->Options->SetBool(optFiltering, false);
        scope->Options->SetBool(optDownAutoStart, false);
    }

    void addHistory(const QString &url, const QDateTime &date = QDateTime())
    {
        TSHistoryItem *item = scope->History->Add();
        item->Url = url;
        item->Filename = scope.Folder.filePath(QStringLiteral("downloads/") + url.section(QLatin1Char('/'), -1));
        item->Date = date;
    }

    // The plug-ins talk to the host until the controller is gone.
    FakeSivanoCore core;
    ControllerScope scope;
    FakeKeyboardState keyboard;
    InterceptWindows *windows = nullptr;
    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(12, 0));
    QStringList added;
};

} // namespace

class TestIntercept : public QObject
{
    Q_OBJECT

private slots:
    void supportedUrlAndMonitoredExtension()
    {
        InterceptFixture f;
        QVERIFY(f.scope->IsSupportedUrl(QStringLiteral("fake://h/a.zip")));
        QVERIFY(f.scope->IsSupportedUrl(QStringLiteral(" FAKES://h/a")));
        QVERIFY(!f.scope->IsSupportedUrl(QStringLiteral("other://h/a.zip")));
        QVERIFY(!f.scope->IsSupportedUrl(QStringLiteral("fake:h/a.zip")));

        f.scope->Options->ExtList.setCommaText(QStringLiteral(".zip,.r[0-9][0-9],.t?z"));
        QVERIFY(f.scope->IsMonitoredExtension(QStringLiteral(".ZIP")));
        QVERIFY(f.scope->IsMonitoredExtension(QStringLiteral(".R07")));
        QVERIFY(f.scope->IsMonitoredExtension(QStringLiteral(".TGZ")));
        QVERIFY(!f.scope->IsMonitoredExtension(QStringLiteral(".RAR")));
        QVERIFY(!f.scope->IsMonitoredExtension(QString()));

        // The clipboard monitor asks the same question.
        QVERIFY(f.scope->SettingEffects);
        for (const char *text : {"fake://h/part.r07", "fake://h/other.rar", "fake://h/a.tgz"})
            f.scope->SettingEffects->ClipboardChanged(QString::fromLatin1(text));
        QCOMPARE(f.added, (QStringList{"fake://h/part.r07", "fake://h/a.tgz"}));
    }

    // flags: "ctrl" MonitorCtrl on, "held" Ctrl held, "off" MonitorDisabled,
    // "leech" MonitorLeech, "prompt:N" MonitorPrompt with the dialog's
    // answer, "history"/"queued" the address is known, "again:N" the
    // add-again answer, "ignore:P" an ignore pattern, "filter:P" a banner
    // filter (Filtering on), "bypass" the Banners keys held, "last:S" the
    // same text was taken S seconds ago.
    void decisionTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("calls");

        const QString zip = QStringLiteral("fake://h/dir/a.zip");
        QTest::newRow("monitored") << zip << "" << 1 << zip << "";
        QTest::newRow("extension case") << "fake://h/A.ZiP" << "" << 1 << "fake://h/A.ZiP" << "";
        QTest::newRow("not monitored") << "fake://h/a.html" << "" << 0 << "" << "";
        QTest::newRow("query") << "fake://h/a.zip?x=1" << "" << 0 << "" << "";
        QTest::newRow("no plug-in") << "other://h/a.zip" << "" << 0 << "" << "";
        QTest::newRow("monitoring off") << zip << "off" << 0 << "" << "";
        QTest::newRow("ctrl not held") << zip << "ctrl" << 0 << "" << "";
        QTest::newRow("ctrl held") << zip << "ctrl held" << 1 << zip << "";
        QTest::newRow("ignored") << zip << "ignore:*/dir/*" << 0 << "" << "";
        QTest::newRow("empty") << "" << "" << 2 << "" << "";
        QTest::newRow("repeat within 5 s") << zip << "last:4" << 2 << "" << "";
        QTest::newRow("again after 5 s") << zip << "last:6" << 0 << "" << "";

        const QString leech = QStringLiteral("fake://h/cgi/download.cgi?id=3");
        QTest::newRow("leech off") << leech << "" << 0 << "" << "";
        QTest::newRow("leech") << leech << "leech" << 1 << leech << "";
        QTest::newRow("leech repeated after 5 s") << leech << "leech last:6" << 1 << leech << "";
        QTest::newRow("leech without interception") << leech << "leech off" << 0 << "" << "";

        QTest::newRow("image to filter") << "!fake://h/ad.gif" << "" << 0 << "" << "filter fake://h/ad.gif";
        QTest::newRow("link list") << "$\"fake://h/\",\"fake://h/a.zip\"" << "" << 0 << ""
                                   << "urls $\"fake://h/\",\"fake://h/a.zip\"";
        QTest::newRow("page and link") << "#\"fake://h/page.html\",\"fake://h/file.txt\"" << "" << 1
                                       << "fake://h/file.txt" << "";
        QTest::newRow("link only") << "#fake://h/only.txt" << "" << 1 << "fake://h/only.txt" << "";
        QTest::newRow("page and link, monitoring off")
            << "#\"fake://h/page.html\",\"fake://h/file.txt\"" << "off" << 1 << "fake://h/file.txt" << "";

        QTest::newRow("downloaded: do nothing") << zip << "history again:2" << 1 << "" << "again downloaded " + zip;
        QTest::newRow("downloaded: again") << zip << "history again:1" << 1 << zip << "again downloaded " + zip;
        QTest::newRow("downloaded: browser") << zip << "history again:5" << 0 << "" << "again downloaded " + zip;
        QTest::newRow("downloaded: closed") << zip << "history again:0" << 0 << "" << "again downloaded " + zip;
        QTest::newRow("queued: do nothing") << zip << "queued again:2" << 1 << "" << "again queued " + zip;

        QTest::newRow("prompt OK") << zip << "prompt:1" << 1 << zip << "prompt " + zip;
        QTest::newRow("prompt ignore") << zip << "prompt:5" << 1 << "" << "prompt " + zip;
        QTest::newRow("prompt cancel") << zip << "prompt:2" << 0 << "" << "prompt " + zip;

        QTest::newRow("banner blocked") << "fake://ads/b.gif" << "filter:*ads*" << 2 << "" << "";
        QTest::newRow("banner bypassed") << "fake://ads/b.gif" << "filter:*ads* bypass" << 0 << "" << "";
        QTest::newRow("taken is not blocked") << zip << "filter:*dir*" << 1 << zip << "";
        QTest::newRow("declined is not blocked") << zip << "filter:*dir* history again:2" << 1 << ""
                                                 << "again downloaded " + zip;
    }

    void decisionTable()
    {
        QFETCH(QString, text);
        QFETCH(QString, flags);
        QFETCH(int, result);
        QFETCH(QString, added);
        QFETCH(QString, calls);

        InterceptFixture f;
        TOptions *o = f.scope->Options.get();
        QSet<int> keys;
        for (const QString &flag : flags.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString name = flag.section(QLatin1Char(':'), 0, 0);
            const QString value = flag.section(QLatin1Char(':'), 1);
            if (name == QLatin1String("ctrl"))
                o->SetBool(optMonitorCtrl, true);
            else if (name == QLatin1String("held"))
                keys << VirtualKeys::KeyControl;
            else if (name == QLatin1String("off"))
                o->SetBool(optMonitorDisabled, true);
            else if (name == QLatin1String("leech"))
                o->SetBool(optMonitorLeech, true);
            else if (name == QLatin1String("prompt")) {
                o->SetBool(optMonitorPrompt, true);
                f.windows->promptAnswer = value.toInt();
            } else if (name == QLatin1String("history"))
                f.addHistory(text);
            else if (name == QLatin1String("queued"))
                QVERIFY(f.scope->AddDownload(text, QString(), nullptr, {}, nullptr));
            else if (name == QLatin1String("again"))
                f.windows->againAnswer = value.toInt();
            else if (name == QLatin1String("ignore"))
                o->IgnoreList.append(value);
            else if (name == QLatin1String("filter")) {
                o->SetBool(optFiltering, true);
                o->Filters.append(value);
            } else if (name == QLatin1String("bypass")) {
                f.scope->ShortCuts->SetBannersActive(true);
                f.scope->ShortCuts->SetBannersKey(VirtualKeys::KeyControl);
                keys << VirtualKeys::KeyControl;
            } else if (name == QLatin1String("last")) {
                f.scope->LastUrl = text;
                f.scope->LastUrlTime = f.now.addSecs(-value.toInt());
            } else
                QFAIL(qPrintable(QStringLiteral("unknown flag ") + flag));
        }
        f.keyboard.setKeysDown(keys);
        f.added.clear();
        const qint64 adsBefore = f.scope->Statistics->GetAdsTotal();

        QCOMPARE(f.scope->Intercept(text), result);
        QCOMPARE(f.added.join(QLatin1Char(' ')), added);
        QCOMPARE(f.windows->calls.join(QLatin1Char('|')), calls);
        QCOMPARE(f.scope->Statistics->GetAdsTotal() - adsBefore, qint64(result == 2 && !text.isEmpty()
                                                                            && !flags.contains(QLatin1String("last"))));
        if (!added.isEmpty()) {
            QCOMPARE(f.scope->LastUrl, text);
            QCOMPARE(f.scope->LastUrlTime, f.now);
        }
        if (text.startsWith(QLatin1Char('$')))
            QCOMPARE(f.windows->views, QStringList{QStringLiteral("view ") + text});
    }

    // The referer: the page of a "#" text, the script's folder of a leech
    // link, else the address's own folder.
    void referer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("referer");
        QTest::newRow("clicked") << "fake://h/dir/a.zip" << "fake://h/dir/";
        QTest::newRow("page and link") << "#\"fake://h/page.html\",\"fake://x/f.txt\"" << "fake://h/page.html";
        QTest::newRow("link only") << "#\"fake://h/d/f.txt\"" << "fake://h/d/";
        QTest::newRow("leech") << "fake://h/cgi/download.cgi?id=3" << "fake://h/cgi/";
    }

    void referer()
    {
        QFETCH(QString, text);
        QFETCH(QString, referer);
        InterceptFixture f;
        f.scope->Options->SetBool(optMonitorPrompt, true);
        f.scope->Options->SetBool(optMonitorLeech, true);
        QCOMPARE(f.scope->Intercept(text), 1);
        QCOMPARE(f.windows->promptReferer, referer);
        QCOMPARE(f.added.size(), 1);
    }

    void repeatGuardFollowsTheClock()
    {
        InterceptFixture f;
        const QString zip = QStringLiteral("fake://h/a.zip");
        QCOMPARE(f.scope->Intercept(zip), 1);
        f.now = f.now.addMSecs(4999);
        QCOMPARE(f.scope->Intercept(zip), 2);
        f.now = f.now.addMSecs(1);
        QCOMPARE(f.scope->Intercept(zip), 0);
        QCOMPARE(f.scope->Intercept(QStringLiteral("fake://h/b.zip")), 1);
        QCOMPARE(f.added.size(), 2);
    }

    void priorityRaisedUpToFive()
    {
        InterceptFixture f;
        const QString zip = QStringLiteral("fake://h/a.zip");
        TPluginDownload *queued = f.scope->AddDownload(zip, QString(), nullptr, {}, nullptr);
        QVERIFY(queued);
        queued->Priority = 4;
        f.windows->againAnswer = AddPriority;
        QCOMPARE(f.scope->Intercept(zip), 1);
        QCOMPARE(int(queued->Priority), 5);
        f.now = f.now.addSecs(10);
        QCOMPARE(f.scope->Intercept(zip), 1);
        QCOMPARE(int(queued->Priority), 5);
        QCOMPARE(f.added.size(), 1);
    }

    void updateAsksForANewerFile()
    {
        InterceptFixture f;
        const QString zip = QStringLiteral("fake://h/a.zip");
        const QDateTime date(QDate(2026, 1, 2), QTime(3, 4, 5));
        f.addHistory(zip, date);
        f.windows->againAnswer = AddUpdate;
        TPluginDownload *download = nullptr;
        f.scope->OnDownloadAdd = [&](TSucker *, TPluginDownload *d) { download = d; };
        QCOMPARE(f.scope->Intercept(zip), 1);
        QVERIFY(download);
        QCOMPARE(download->MinDate, DateCodec::toDays(date));
        QCOMPARE(download->FileName.toString(), download->GetLocalName(zip));
    }
};

QTEST_GUILESS_MAIN(TestIntercept)
#include "tst_interceptor.moc"
