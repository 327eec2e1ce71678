/*
 * Tests TSivanoCore, the host interface plug-ins call, as a real controller sets it up in a
 * temporary program folder with the fake protocol and the tool fixture loaded. Fixture installs
 * RecordingWindows, whose add dialog is a ScriptedDialog. Each dialog records the TDownloadOptions
 * it shows and returns what the test's answer function decides, and Fixture records every download
 * the controller adds. Tests call host methods, then read back the controller's options, projects,
 * history, statistics and log, and the fake protocol's call counters. Covered are out-of-range
 * lookups, narrowing to 32 bits, settings by name, section and XML, control lines in download
 * lists, direct downloads, formatting and forwarding to the windows.
 */
#include "common/controllerscope.h"
#include "contract/notifier.h"
#include "contract/plugincore.h"
#include "contract/plugindownload.h"
#include "contract/pluginlibrary.h"
#include "contract/pluginprotocol.h"
#include "base/datecodec.h"
#include "core/engine/history.h"
#include "core/engine/historycats.h"
#include "core/engine/project.h"
#include "core/engine/projects.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/services/statistics.h"
#include "core/sivano.h"
#include "core/sucker.h"
#include "base/utils.h"
#include "core/headlesswindows.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {

// The add dialog as a test scripts it; it keeps what each dialog showed.
struct ScriptedDialog : HeadlessAddDownloadDialog
{
    // Pointers into RecordingWindows, so every dialog shares the test's answer and appends to one
    // list. The windows must therefore outlive each dialog.
    std::function<int(ScriptedDialog &)> *answer;
    QList<TDownloadOptions> *shown;
    ScriptedDialog(std::function<int(ScriptedDialog &)> *a, QList<TDownloadOptions> *s) : answer(a), shown(s) {}
    int exec() override
    {
        shown->append(fields);
        // With no answer set, the dialog accepts.
        return *answer ? (*answer)(*this) : int(Ok);
    }
};

// Windows that record what the host interface asks of them.
struct RecordingWindows : HeadlessWindows
{
    std::function<int(ScriptedDialog &)> answer;
    QList<TDownloadOptions> dialogs;
    QStringList calls;
    // Makes updateFromOptions throw, to show that host calls catch and log the failure.
    bool throwOnUpdate = false;

    std::unique_ptr<AddDownloadDialogInterface> createAddDownloadDialog() override
    {
        return std::make_unique<ScriptedDialog>(&answer, &dialogs);
    }
    void selectViewForUrl(const QString &url) override { calls << QStringLiteral("view ") + url; }
    void showOptions(int page) override { calls << QStringLiteral("options %1").arg(page); }
    void updateFromOptions() override
    {
        calls << QStringLiteral("update");
        if (throwOnUpdate)
            throw std::runtime_error("window failure");
    }
    bool openProject(const QString &file) override
    {
        calls << QStringLiteral("project ") + file;
        return true;
    }
    // Forms are recorded by their address as an unsigned number, so 0x1000 appears as 4096.
    void addForm(QWidget *form) override { calls << QStringLiteral("add %1").arg(quintptr(form)); }
    void removeForm(QWidget *form) override { calls << QStringLiteral("remove %1").arg(quintptr(form)); }
};

// Receives a direct download's callbacks.
struct RecordingNotifier : TNotifier
{
    QByteArray *content;
    explicit RecordingNotifier(QByteArray *c) : content(c) {}
    // Only the completed content is kept, written into the caller's buffer.
    void OnComplete(const QByteArray &Data) override { *content = Data; }
    void OnDate(TDateTime) override {}
    void OnSize(qint64) override {}
    void OnProgress(qint64, qint64) override {}
    void OnData(qint64) override {}
    void OnStatus(quint8) override {}
    void OnSetValue(const TShortText &, const TShortText &) override {}
    void OnLog(const TShortText &) override {}
};

// A controller in a temporary program folder whose plug-ins (the fake
// protocol for "fake" addresses and the tool fixture) are loaded by the
// controller through the real host interface.
class Fixture : public ControllerScope
{
public:
    // The names are the fixtures to install in the plug-in folder before the controller loads
    // them.
    Fixture()
        : ControllerScope({QStringLiteral("fakeprotocol"), QStringLiteral("fixture_tool")})
    {
        auto w = std::make_unique<RecordingWindows>();
        // The controller owns the windows after the move; this raw pointer is only for reading
        // them back.
        windows = w.get();
        Controller->SetWindowServices(std::move(w));
        Controller->Options->SetBool(optUseLog, true);
        // Prompting is off by default so additions go through without a dialog. Tests that turn it
        // on either set an answer or accept by default.
        Controller->Options->SetBool(optMonitorPrompt, false);
        const QString downloads = Folder.filePath(QStringLiteral("downloads"));
        QDir().mkpath(downloads);
        Controller->Options->SetStr(optDownloadDir, downloads + QLatin1Char('/'));
        // Every download the controller adds to its lists, in order.
        Controller->OnDownloadAdd = [this](TSucker *, TPluginDownload *d) { added.append(d); };
    }
    TSivanoCore &host() const { return *SivanoCore; }
    int protocolCalls(const QString &name) const
    {
        // Asks the fake protocol how often the named entry point ran. Tests compare the count
        // before and after to count scheduling passes.
        return Controller->Plugins->protocolForScheme(QStringLiteral("fake"))
            ->SendMessage(QStringLiteral("calls"), name)
            .toString()
            .toInt();
    }
    // A web project in the open list, made the way the controller makes
    // them (with an Id).
    TSProject *addProject(const QString &name)
    {
        // AddWeb assigns the Id that the host uses as the project handle.
        TSProject *project = Controller->Projects->AddWeb();
        project->Name = name;
        return project;
    }

    RecordingWindows *windows = nullptr;
    QList<TPluginDownload *> added;
};

// Recognisable values, so a test can see which fields a failed lookup writes.
TProjectInfo projectSentinel()
{
    TProjectInfo info;
    info.Name = QStringLiteral("stale");
    info.FileName = QStringLiteral("stale.spf");
    info.Speed = 77;
    info.Project = 99;
    return info;
}

} // namespace

class TestSivano : public QObject
{
    Q_OBJECT

private slots:
    void identity_realLibraryAcceptsTheHost()
    {
        Fixture s;
        // Both libraries asked for "version" and took the host.
        QCOMPARE(s->Plugins->Count(), 2);
        // Each loaded library's Core points at the one global host.
        for (int i = 0; i < s->Plugins->Count(); ++i)
            QCOMPARE(s->Plugins->Items(i)->Core, SivanoCore);
        // Checks the host's identity the way a plug-in library does.
        QVERIFY(PluginLibrary::hostIdentityMatches(SivanoCore));
        // Only the exact name "version" answers with scrambled identity text, which Unscramble
        // turns back into SivanoIdentityText.
        QCOMPARE(TSUtils::Unscramble(s.host().GetOption("version", "").toString()),
                 QString::fromLatin1(SivanoIdentityText));

        // Any other spelling is an ordinary setting.
        QCOMPARE(s.host().GetOption("Version", "dflt").toString(), QStringLiteral("dflt"));
        // A stored "Version" setting changes the answer for that spelling only, never the
        // identity.
        s->Options->SetNamedStr(QStringLiteral("Version"), QStringLiteral("stored"));
        QCOMPARE(s.host().GetOption("Version", "dflt").toString(), QStringLiteral("stored"));
        QCOMPARE(TSUtils::Unscramble(s.host().GetOption("version", "").toString()),
                 QString::fromLatin1(SivanoIdentityText));
    }

    void lifetime_controllerMakesTheHostWhenMissing()
    {
        // Frees any host left over from earlier tests, so the Fixture has to create one.
        FreeSivanoCore();
        QVERIFY(!SivanoCore);
        {
            Fixture s;
            QVERIFY(SivanoCore);
            QCOMPARE(s->Plugins->Items(0)->Core, SivanoCore);
            QCOMPARE(SivanoCore->Version, 1.0);
        }
        // The controller is gone; the host stays until the program frees it.
        TSivanoCore *host = SivanoCore;
        QVERIFY(host);
        // Asking again returns the existing host rather than a second one.
        QCOMPARE(CreateSivanoCore(), host);
    }

    void withoutController_emptyAnswers()
    {
        // With no controller (Sucker is null), every call answers with its default or does
        // nothing.
        TSivanoCore *host = CreateSivanoCore();
        QVERIFY(!Sucker);
        QCOMPARE(host->GetOptionInt("LimitHistory", 42), qint64(42));
        // Only the default's low 32 bits count: 0x100000007 keeps 7.
        QCOMPARE(host->GetOptionPlugInt("S", "N", 0x100000007LL), qint64(7));
        QCOMPARE(host->GetOption("Name", "dflt").toString(), QStringLiteral("dflt"));
        QVERIFY(host->GetOptionXml("Proxies").isEmpty());
        QVERIFY(!host->AddDownload("fake://h/a.bin"));
        QVERIFY(!host->GetPlugin(0));
        QCOMPARE(host->GetPluginCount(), 0);
        TProjectInfo info = projectSentinel();
        // Only Name is cleared; Speed keeps 77.
        host->GetProject(0, info);
        QVERIFY(info.Name.isEmpty());
        QCOMPARE(info.Speed, 77);
        // Neither call has a controller to act on; both must simply return.
        host->AddToLog("nobody listens", 0);
        host->AddDownloads({QStringLiteral("fake://h/a.bin")});
        // Negative lengths format as zero.
        QCOMPARE(host->FormatLength(-5).toString(), TSUtils::FormatLength(0));
    }

    void failure_isLoggedNotThrown()
    {
        Fixture s;
        s.windows->throwOnUpdate = true;
        // Setting a plug-in option calls updateFromOptions, which throws. The host logs the
        // exception with an "EXCEPTION: " prefix and still keeps the stored value.
        s.host().SetOptionPlug("Sec", "Key", "v");
        QVERIFY(s.log().contains(QStringLiteral("EXCEPTION: ")));
        QVERIFY(s.log().contains(QStringLiteral("window failure")));
        QCOMPARE(s->Options->GetSectionStr(QStringLiteral("Sec"), QStringLiteral("Key"), QString()),
                 QStringLiteral("v"));
    }

    void lookups_outOfRange()
    {
        Fixture s;
        TSivanoCore &host = s.host();
        QCOMPARE(host.GetPluginCount(), 2);
        QVERIFY(host.GetPlugin(0));
        QVERIFY(host.GetPlugin(1));
        // Below zero, at the count, and both qint32 limits: all give null.
        for (qint32 index : {-1, 2, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()})
            QVERIFY2(!host.GetPlugin(index), qPrintable(QString::number(index)));

        TSProject *project = s.addProject(QStringLiteral("one"));
        const qint32 handle = project->Id;
        // Handle 0 never names a project; it is among the bad handles below.
        QVERIFY(handle != 0);
        QCOMPARE(host.GetProjectsCount(), 1);
        // -1 and 1 (the count) both fall outside a list of one.
        for (qint32 index : {-1, 1}) {
            TProjectInfo info = projectSentinel();
            host.GetProject(index, info);
            QVERIFY(info.Name.isEmpty());
            QCOMPARE(info.FileName.toString(), QStringLiteral("stale.spf"));  // nothing else written
            QCOMPARE(info.Speed, 77);
            QCOMPARE(info.Project, 99);
        }
        for (qint32 badHandle : {0, handle + 1000, -1}) {
            TProjectInfo info = projectSentinel();
            host.GetProjectInfos(badHandle, info);
            QVERIFY(info.Name.isEmpty());
            QCOMPARE(info.Speed, 77);
        }
        TProjectInfo info;
        host.GetProjectInfos(handle, info);
        QCOMPARE(info.Name.toString(), QStringLiteral("one"));
        QCOMPARE(info.Project, handle);

        // A closed project's handle names nothing any more.
        s->Projects->Remove(handle);
        // Once removed, the project is no longer in the list, so the test takes ownership and
        // frees it.
        std::unique_ptr<TSProject> closed(project);
        info = projectSentinel();
        host.GetProjectInfos(handle, info);
        QVERIFY(info.Name.isEmpty());
        // A stale handle changes nothing, so the project keeps psWaiting.
        host.SetProjectStatus(handle, psPaused);
        QCOMPARE(int(closed->Status), int(psWaiting));

        s->History->Add()->Filename = QStringLiteral("/tmp/a");
        QCOMPARE(host.GetHistoryCount(), 1);
        for (qint32 index : {-1, 1}) {
            THistoryInfo h;
            h.FileName = QStringLiteral("stale");
            h.Url = QStringLiteral("keep");
            h.Size = 5;
            // An out-of-range history lookup clears only FileName.
            host.GetHistory(index, h);
            QVERIFY(h.FileName.isEmpty());
            QCOMPARE(h.Url.toString(), QStringLiteral("keep"));
            QCOMPARE(h.Size, 5);
        }
    }

    void projectInfo_filledFieldByField()
    {
        Fixture s;
        TSProject *project = s.addProject(QStringLiteral("Grab"));
        project->File = QStringLiteral("/data/grab.spf");
        project->TotalFiles = 40;
        project->CurrentFiles = 10;
        project->Status = psRunning;
        // 5 GiB is 5368709120 bytes.
        project->CurrentSize = 5LL * 1024 * 1024 * 1024;  // beyond 32 bits
        project->MaxFiles = 200;
        project->MaxSize = 1000;
        project->Username = QStringLiteral("anna");
        project->Password = QStringLiteral("pw");

        TProjectInfo info;
        s.host().GetProject(0, info);
        QCOMPARE(info.Name.toString(), QStringLiteral("Grab"));
        QCOMPARE(info.FileName.toString(), QStringLiteral("/data/grab.spf"));
        QCOMPARE(info.Speed, 0);
        QCOMPARE(info.TotalFiles, 40);
        QCOMPARE(info.CurrentFiles, 10);
        QCOMPARE(int(info.Status), int(psRunning));
        // Sizes past 32 bits are clamped to the qint32 maximum rather than wrapped; wrapping would
        // have given 1073741824.
        QCOMPARE(info.CurrentSize, std::numeric_limits<qint32>::max());
        QCOMPARE(info.MaxFiles, 200);
        QCOMPARE(info.MaxSize, 1000);
        QCOMPARE(info.Progress, project->GetProgress());
        QVERIFY(info.Progress > 0);
        QCOMPARE(info.Project, project->Id);
        QCOMPARE(info.Username.toString(), QStringLiteral("anna"));
        QCOMPARE(info.Password.toString(), QStringLiteral("pw"));

        // The handle leads back to the same project.
        TProjectInfo again;
        s.host().GetProjectInfos(info.Project, again);
        // Compares the raw bytes of both structs, so any field that differs between lookup by
        // handle and lookup by index fails the test.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&again), sizeof again),
                 QByteArray(reinterpret_cast<const char *>(&info), sizeof info));

        // Setting the status by handle reaches the project itself.
        s.host().SetProjectStatus(info.Project, psPaused);
        QCOMPARE(int(project->Status), int(psPaused));
    }

    void historyInfo_filledFieldByField()
    {
        Fixture s;
        TSHistoryCategory *category = s->HistoryCats->Add();
        category->Name = QStringLiteral("Music");
        TSHistoryItem *item = s->History->Add();
        item->Filename = QStringLiteral("/d/song.mp3");
        item->Project = QStringLiteral("Grab");
        item->Date = QDateTime(QDate(2026, 3, 4), QTime(12, 0));
        item->Size = 9000;
        item->Url = QStringLiteral("http://h/song.mp3");
        item->Referer = QStringLiteral("http://h/");
        item->Cat = category->Id;
        item->Login = QStringLiteral("anna");
        item->Password = QStringLiteral("pw");
        item->Duration = 4;
        TSHistoryItem *big = s->History->Add();
        big->Size = 6LL * 1024 * 1024 * 1024;
        // The category no longer exists, so Category reads empty.
        big->Cat = category->Id + 1000;  // a category that no longer exists

        THistoryInfo info;
        s.host().GetHistory(0, info);
        QCOMPARE(info.FileName.toString(), QStringLiteral("/d/song.mp3"));
        QCOMPARE(info.Project.toString(), QStringLiteral("Grab"));
        // Dates pass as the day count from DateCodec.
        QCOMPARE(info.Date, DateCodec::toDays(item->Date));
        QCOMPARE(info.Size, 9000);
        QCOMPARE(info.Url.toString(), QStringLiteral("http://h/song.mp3"));
        QCOMPARE(info.Referer.toString(), QStringLiteral("http://h/"));
        QCOMPARE(info.Category.toString(), QStringLiteral("Music"));
        QCOMPARE(info.Login.toString(), QStringLiteral("anna"));
        QCOMPARE(info.Password.toString(), QStringLiteral("pw"));
        QCOMPARE(info.Duration, 4);
        // Average speed is size over duration: 9000 / 4 = 2250.
        QCOMPARE(info.AverageSpeed, 2250);

        s.host().GetHistory(1, info);
        QVERIFY(info.FileName.isEmpty());
        // The second item has no date, which reads as 0.0. With duration 0, the average speed is
        // 0.
        QCOMPARE(info.Date, 0.0);  // unknown date
        // 6 GiB is clamped to the qint32 maximum.
        QCOMPARE(info.Size, std::numeric_limits<qint32>::max());
        QVERIFY(info.Category.isEmpty());
        QCOMPARE(info.Duration, 0);
        QCOMPARE(info.AverageSpeed, 0);
    }

    void integers_truncatedAndSignExtended_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("read");
        // The stored text keeps its low 32 bits as a signed number. 4294967301 is 2^32+5, giving
        // 5; 4294967295 is all ones, giving -1; 2147483648 sets only the sign bit, giving the
        // qint32 minimum. Text that is not a number reads -1.
        QTest::newRow("small") << "5" << qint64(5);
        QTest::newRow("above 32 bits") << "4294967301" << qint64(5);
        QTest::newRow("all ones") << "4294967295" << qint64(-1);
        QTest::newRow("sign bit") << "2147483648" << qint64(std::numeric_limits<qint32>::min());
        QTest::newRow("negative") << "-7" << qint64(-7);
        QTest::newRow("not a number") << "abc" << qint64(-1);
    }
    void integers_truncatedAndSignExtended()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, read);
        Fixture s;
        s->Options->SetSectionStr(QStringLiteral("Plug"), QStringLiteral("Value"), stored);
        QCOMPARE(s.host().GetOptionPlugInt("Plug", "Value", 0), read);
    }

    void integers_defaultsAndSetters()
    {
        Fixture s;
        TSivanoCore &host = s.host();
        // The default goes in with its low 32 bits.
        QCOMPARE(host.GetOptionPlugInt("Plug", "Missing", 0x100000007LL), qint64(7));
        // 0xFFFFFFFF is all ones in the low 32 bits, so it reads -1.
        QCOMPARE(host.GetOptionPlugInt("Plug", "Missing", 0xFFFFFFFFLL), qint64(-1));
        // Settings by name keep 64 bits on reading...
        s->Options->SetNamedStr(QStringLiteral("Big"), QStringLiteral("5000000000"));
        // 5000000000 needs more than 32 bits and still comes back whole.
        QCOMPARE(host.GetOptionInt("Big", 0), qint64(5000000000LL));
        QCOMPARE(host.GetOptionInt("Missing", -9), qint64(-9));
        // ...and every integer setter stores the low 32 bits.
        host.SetOptionInt("Big", 0x100000003LL);
        // 0x100000003 keeps its low 32 bits, which are 3.
        QCOMPARE(s->Options->GetNamedStr(QStringLiteral("Big"), QString()), QStringLiteral("3"));
        host.SetOptionPlugInt("Plug", "Value", 0xFFFFFFFFLL);
        QCOMPARE(s->Options->GetSectionStr(QStringLiteral("Plug"), QStringLiteral("Value"), QString()),
                 QStringLiteral("-1"));
        host.SetOptionInt("MainTop", -20);
        QCOMPARE(s->Options->GetInt(optMainFrameWidth), qint64(-20));
    }

    void settings_byNameAndSection()
    {
        Fixture s;
        TSivanoCore &host = s.host();
        // Names map onto the program's own options: DownloadDir to optDownloadDir, NoSound to
        // optNoSound.
        host.SetOption("DownloadDir", "/elsewhere/");
        QCOMPARE(s->Options->GetStr(optDownloadDir), QStringLiteral("/elsewhere/"));
        host.SetOptionBool("NoSound", true);
        QVERIFY(s->Options->GetBool(optNoSound));
        QVERIFY(host.GetOptionBool("NoSound", false));
        QCOMPARE(host.GetOption("DownloadDir", "").toString(), QStringLiteral("/elsewhere/"));
        // Each of the two setters refreshed the windows once; the getters did not.
        QCOMPARE(s.windows->calls.count(QStringLiteral("update")), 2);

        host.SetOptionPlug("Explorer", "Host", "news.example");
        host.SetOptionPlugBool("Explorer", "Flag", true);
        QCOMPARE(host.GetOptionPlug("Explorer", "Host", "").toString(), QStringLiteral("news.example"));
        QVERIFY(host.GetOptionPlugBool("Explorer", "Flag", false));
        // A missing flag gives the default.
        QVERIFY(host.GetOptionPlugBool("Explorer", "Missing", true));
        QCOMPARE(host.GetOptionPlug("Nowhere", "Key", "dflt").toString(), QStringLiteral("dflt"));
        // The two plug-in section setters each refreshed the windows once more.
        QCOMPARE(s.windows->calls.count(QStringLiteral("update")), 4);
    }

    void xmlSections()
    {
        Fixture s;
        TSivanoCore &host = s.host();
        // A missing section: an empty answer, and nothing is made.
        QVERIFY(host.GetOptionXml("Explorer").isEmpty());
        // Writing XML to a section that does not exist creates nothing.
        host.SetOptionXml("Explorer", "<Explorer><Key>v</Key></Explorer>");
        QVERIFY(!s->Options->FindSection(QStringLiteral("Explorer")));

        s->Options->SetSectionStr(QStringLiteral("Explorer"), QStringLiteral("Host"), QStringLiteral("a"));
        XmlDocument read;
        // Asking for "explorer" finds "Explorer", so section names match regardless of case.
        QVERIFY(read.loadFromData(host.GetOptionXml("explorer")));
        QCOMPARE(read.root()->name(), QStringLiteral("Explorer"));
        QCOMPARE(read.root()->childValue(QStringLiteral("Host")), QStringLiteral("a"));

        // The content is replaced; the section keeps its name.
        host.SetOptionXml("Explorer", "<Other><Port>119</Port></Other>");
        const XmlElement *section = s->Options->FindSection(QStringLiteral("Explorer"));
        QVERIFY(section);
        QCOMPARE(section->name(), QStringLiteral("Explorer"));
        QVERIFY(!section->child(QStringLiteral("Host")));
        QCOMPARE(section->childValue(QStringLiteral("Port")), QStringLiteral("119"));

        // Broken text leaves the section as it was and says why.
        host.SetOptionXml("Explorer", "<Other><Port>");
        QCOMPARE(s->Options->FindSection(QStringLiteral("Explorer"))->childValue(QStringLiteral("Port")),
                 QStringLiteral("119"));
        QVERIFY(s.log().contains(QStringLiteral("Settings section Explorer not replaced")));

        // An option element with children counts as a section too.
        s->Options->Xml.root()->childOrAdd(QStringLiteral("Proxies"))->addChild(QStringLiteral("Proxy"),
                                                                                QStringLiteral("p1"));
        QVERIFY(read.loadFromData(host.GetOptionXml("Proxies")));
        QCOMPARE(read.root()->childValue(QStringLiteral("Proxy")), QStringLiteral("p1"));
    }

    void controlLines_data()
    {
        QTest::addColumn<bool>("prompting");
        QTest::newRow("without prompting") << false;
        QTest::newRow("with prompting") << true;
    }
    void controlLines()
    {
        QFETCH(bool, prompting);
        Fixture s;
        s->Options->SetBool(optMonitorPrompt, prompting);
        const int passes = s.protocolCalls(QStringLiteral("ProcessQueue"));
        // Lines starting with "!" set a value for the addresses after them. The empty string is
        // skipped, leaving two addresses to add.
        s.host().AddDownloads({QStringLiteral("!login=anna"), QStringLiteral("!password=pw"),
                               QStringLiteral("!referer=fake://host/page.html"), QStringLiteral("!category=Music"),
                               QString(), QStringLiteral("fake://host/a.bin"), QStringLiteral("!proxy=p1"),
                               QStringLiteral("fake://host/b.bin")});
        // Exactly the two addresses were added.
        QCOMPARE(s.added.size(), 2);
        for (TPluginDownload *d : std::as_const(s.added)) {
            QCOMPARE(d->User.toString(), QStringLiteral("anna"));
            QCOMPARE(d->Password.toString(), QStringLiteral("pw"));
            QCOMPARE(d->GetValue(QStringLiteral("referer")), QStringLiteral("fake://host/page.html"));
            QCOMPARE(d->GetValue(QStringLiteral("category")), QStringLiteral("Music"));
        }
        // Values accumulate for the addresses that follow them only.
        QCOMPARE(s.added.at(0)->GetValue(QStringLiteral("proxy")), QString());
        QCOMPARE(s.added.at(1)->GetValue(QStringLiteral("proxy")), QStringLiteral("p1"));
        if (prompting) {
            QCOMPARE(s.windows->dialogs.size(), 2);
            QCOMPARE(s.windows->dialogs.first().Login, QStringLiteral("anna"));
            QCOMPARE(s.windows->dialogs.first().Password, QStringLiteral("pw"));
            QCOMPARE(s.windows->dialogs.first().Referer, QStringLiteral("fake://host/page.html"));
        } else {
            QVERIFY(s.windows->dialogs.isEmpty());
        }
        // The view switches to the last address added.
        QCOMPARE(s.windows->calls.last(), QStringLiteral("view fake://host/b.bin"));
        // One scheduling pass for the whole list, not one per address.
        QCOMPARE(s.protocolCalls(QStringLiteral("ProcessQueue")), passes + 1);
    }

    void controlLines_openingAndSkippingRefused()
    {
        Fixture s;
        s->Options->SetBool(optMonitorPrompt, true);
        // Asking to open the file (in any case) or to skip the prompt is refused. Each of the
        // three lines is logged, and none of them reaches the download or the dialog setting.
        s.host().AddDownloads({QStringLiteral("!execute=true"), QStringLiteral("!EXECUTE=1"),
                               QStringLiteral("!noprompt"), QStringLiteral("fake://host/a.exe")});
        QCOMPARE(s.added.size(), 1);
        QCOMPARE(s.added.first()->GetValue(QStringLiteral("execute")), QString());
        QCOMPARE(s.added.first()->GetValue(QStringLiteral("EXECUTE")), QString());
        QCOMPARE(s.windows->dialogs.size(), 1);  // the user was still asked
        // One "Control line refused" log line for each of the three lines.
        QCOMPARE(s.log().count(QStringLiteral("Control line refused")), 3);
    }

    void addDownloads_cancelDropsTheRest()
    {
        Fixture s;
        s->Options->SetBool(optMonitorPrompt, true);
        // Every dialog is cancelled.
        s.windows->answer = [](ScriptedDialog &) { return int(AddDownloadDialogInterface::Cancel); };
        const int passes = s.protocolCalls(QStringLiteral("ProcessQueue"));
        s.host().AddDownloads({QStringLiteral("fake://host/a.bin"), QStringLiteral("fake://host/b.bin")});
        // Cancelling the first dialog ends the whole list, so b.bin is never shown.
        QCOMPARE(s.windows->dialogs.size(), 1);
        QVERIFY(s.added.isEmpty());
        // Even when cancelled, the view switches to the first address and one pass runs.
        QCOMPARE(s.windows->calls.last(), QStringLiteral("view fake://host/a.bin"));
        QCOMPARE(s.protocolCalls(QStringLiteral("ProcessQueue")), passes + 1);
    }

    void addDownload_variants()
    {
        Fixture s;
        TSivanoCore &host = s.host();
        int passes = s.protocolCalls(QStringLiteral("ProcessQueue"));
        // A plain add switches the view and runs one pass.
        TPluginDownload *d = host.AddDownload("fake://host/a.bin");
        QVERIFY(d);
        QCOMPARE(s.windows->calls.last(), QStringLiteral("view fake://host/a.bin"));
        QCOMPARE(s.protocolCalls(QStringLiteral("ProcessQueue")), ++passes);

        // The frozen variant adds the download paused.
        TPluginDownload *frozen = host.AddDownloadFreezed("fake://host/b.bin");
        QVERIFY(frozen);
        QCOMPARE(int(frozen->Status), int(dsPaused));
        QCOMPARE(s.windows->calls.last(), QStringLiteral("view fake://host/b.bin"));

        // Values alone: no view switch, no scheduling pass.
        passes = s.protocolCalls(QStringLiteral("ProcessQueue"));
        s.windows->calls.clear();
        // Values are given as "name=value" entries.
        TPluginDownload *valued = host.AddDownloadValues("fake://host/c.bin", {QStringLiteral("part=2")});
        QVERIFY(valued);
        QCOMPARE(valued->GetValue(QStringLiteral("part")), QStringLiteral("2"));
        QVERIFY(s.windows->calls.isEmpty());
        QCOMPARE(s.protocolCalls(QStringLiteral("ProcessQueue")), passes);

        // A scheme no plug-in serves gives null, and nothing is added; the count stays 3.
        QVERIFY(!host.AddDownload("unknown://host/a.bin"));
        QCOMPARE(s.added.size(), 3);

        // A cancelled dialog: nothing added, no status set.
        s->Options->SetBool(optMonitorPrompt, true);
        s.windows->answer = [](ScriptedDialog &) { return int(AddDownloadDialogInterface::Cancel); };
        // A cancelled dialog makes the frozen variant return null.
        QVERIFY(!host.AddDownloadFreezed("fake://host/d.bin"));
        QCOMPARE(s.added.size(), 3);
    }

    void directDownloads()
    {
        Fixture s;
        QByteArray content;
        TPluginDownload *frozen = s.host().AddDirectDownloadFreezed("fake://host/list?size=3", nullptr);
        QVERIFY(frozen);
        // A direct download keeps its content in memory and gets its own Mode. The frozen one
        // stays paused, and a null notifier is accepted.
        QCOMPARE(frozen->Mode, 5);
        QCOMPARE(int(frozen->KeepInMemory), 1);
        QCOMPARE(int(frozen->Status), int(dsPaused));

        // The notifier is handed over to the download.
        TPluginDownload *running =
            s.host().AddDirectDownload("fake://host/page?size=5", new RecordingNotifier(&content));
        QVERIFY(running);
        QTRY_COMPARE(int(running->Status), int(dsDone));
        QCOMPARE(content, QByteArray("abcde"));
        // Neither is the host's: no list heard of them.
        QVERIFY(s.added.isEmpty());
        QCOMPARE(s->History->Count(), 0);

        // No plug-in for the scheme: the notifier stays the caller's.
        RecordingNotifier kept(&content);
        QVERIFY(!s.host().AddDirectDownload("none://host/x", &kept));
    }

    void formattingAndAddresses()
    {
        Fixture s;
        TSivanoCore &host = s.host();
        // Zero and negative sizes both format as "0k".
        QCOMPARE(host.FormatSize(0).toString(), QStringLiteral("0k"));
        QCOMPARE(host.FormatSize(-10).toString(), QStringLiteral("0k"));
        QCOMPARE(host.FormatSize(5000).toString(), s->FormatSize(5000));
        QCOMPARE(host.FormatSpeed(-1).toString(), s->FormatSpeed(0));
        QCOMPARE(host.FormatLength(-1).toString(), TSUtils::FormatLength(0));
        QCOMPARE(host.FormatLength(61).toString(), TSUtils::FormatLength(61));

        // The host is found with or without a scheme or path.
        QCOMPARE(host.UrlExtractHost("http://host.example/path/x").toString(), QStringLiteral("host.example"));
        QCOMPARE(host.UrlExtractHost("host.example/path").toString(), QStringLiteral("host.example"));
        QCOMPARE(host.UrlExtractHost("host.example").toString(), QStringLiteral("host.example"));
        QCOMPARE(host.UrlExtractFileName("http://h/dir/file.zip").toString(), QStringLiteral("file.zip"));
        // "../" climbs out of dir, so the image resolves at the site root.
        QCOMPARE(host.UrlReconstruct("http://h/dir/page.html", "../img/a.png").toString(),
                 QStringLiteral("http://h/img/a.png"));
        // "!" and digits are link text, never an address in memory.
        QCOMPARE(host.UrlReconstruct("http://h/dir/", "!12345").toString(),
                 TSUtils::UrlReconstruct(QStringLiteral("http://h/dir/"), QStringLiteral("!12345")));

        // Past a short text's 255 bytes only the in-place form keeps the link.
        QString link = QStringLiteral("sub/") + QString(400, QLatin1Char('x'));
        // The in-place form writes the full result back into the QString.
        host.UrlReconstructInPlace(QStringLiteral("http://h/dir/page.html"), link);
        QCOMPARE(link, QStringLiteral("http://h/dir/sub/") + QString(400, QLatin1Char('x')));
        QCOMPARE(host.UrlReconstruct("http://h/dir/page.html", link).toUtf8().size(), 255);
    }

    // A plug-in opens what it shows through the program's windows, which
    // hold the one desktop opener; a path past a short text arrives whole.
    void openDocumentGoesToTheWindows()
    {
        Fixture s;
        // 300 characters in one folder name push the path past 255 bytes.
        const QString target = s.Folder.filePath(QString(300, QLatin1Char('d')) + QStringLiteral("/notes.txt"));
        s.host().OpenDocument(target);
        s.host().OpenDocument(QStringLiteral("https://example.org/"));
        QCOMPARE(s.windows->texts(QStringLiteral("openDocument")), (QStringList{target, "https://example.org/"}));
    }

    void statistics_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("category");
        QTest::addColumn<qint64>("added");
        // Kind 0 adds the byte count to Downloads; kinds 1 to 3 add one to their category,
        // whatever the amount.
        QTest::newRow("bytes") << 0 << "Downloads" << qint64(700);
        QTest::newRow("pop-up") << 1 << "Popups" << qint64(1);
        QTest::newRow("spam") << 2 << "Spams" << qint64(1);
        QTest::newRow("ad") << 3 << "Ads" << qint64(1);
    }
    void statistics()
    {
        QFETCH(int, kind);
        QFETCH(QString, category);
        QFETCH(qint64, added);
        Fixture s;
        const QStringList categories = {QStringLiteral("Downloads"), QStringLiteral("Popups"), QStringLiteral("Spams"),
                                        QStringLiteral("Ads")};
        s.host().AddStat(quint8(kind), 700);
        // Kind 4 is outside the known range and changes no total.
        s.host().AddStat(4, 700);  // not a kind: nothing
        for (const QString &name : categories)
            QCOMPARE(s->Statistics->GetTotal(name), name == category ? added : 0);
        // GetCounter reports the download total.
        QCOMPARE(s.host().GetCounter(), s->Statistics->GetDownloadsTotal());
    }

    void historyAndProjects_fromPlugins()
    {
        Fixture s;
        const QString file = s.Folder.filePath(QStringLiteral("got.bin"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("12345");
        f.close();
        // The size comes from the file on disk: 5 bytes.
        s.host().AddToHistory(file, "http://h/got.bin");
        QCOMPARE(s.host().GetHistoryCount(), 1);
        THistoryInfo info;
        s.host().GetHistory(0, info);
        QCOMPARE(info.FileName.toString(), file);
        QCOMPARE(info.Url.toString(), QStringLiteral("http://h/got.bin"));
        QCOMPARE(info.Size, 5);

        // A project file goes to the main window; any other file is offered
        // to the tool plug-ins.
        s.host().LoadProject("/data/Grab.SPF");
        // The .SPF ending marks a project file in any case, and it goes to the main window.
        QCOMPARE(s.windows->calls.last(), QStringLiteral("project /data/Grab.SPF"));
        // A tool: address is offered to the tool plug-ins, and the window call count stays at one.
        s.host().LoadProject("tool:/data/list.txt");
        QVERIFY(s.log().contains(QStringLiteral("tool:OpenUrl tool:/data/list.txt")));
        QCOMPARE(s.windows->calls.count(), 1);
    }

    void windowsForwarding()
    {
        Fixture s;
        // This pointer is never dereferenced; only its numeric value is recorded.
        auto *form = reinterpret_cast<QWidget *>(quintptr(0x1000));
        s.host().AddForm(form);
        s.host().RemoveForm(form);
        s.host().ShowOptions(3);
        QCOMPARE(s.windows->calls, QStringList({QStringLiteral("add 4096"), QStringLiteral("remove 4096"),
                                                QStringLiteral("options 3")}));
        s.host().AddToLog("from a plug-in", 0);
        // A line with flag 1 is not written to this log.
        s.host().AddToLog("plug-in detail", 1);
        QVERIFY(s.log().contains(QStringLiteral("from a plug-in")));
        QVERIFY(!s.log().contains(QStringLiteral("plug-in detail")));
    }
};

QTEST_MAIN(TestSivano)
#include "tst_sivano.moc"
