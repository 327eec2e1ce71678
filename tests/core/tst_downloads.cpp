#include "common/pluginfixtures.h"
#include "common/testfiles.h"
#include "common/testsupport.h"
#include "contract/plugindownload.h"
#include "contract/pluginprotocol.h"
#include "core/engine/history.h"
#include "core/engine/historycats.h"
#include "core/engine/project.h"
#include "core/engine/projects.h"
#include "core/hostnotifier.h"
#include "core/listsaver.h"
#include "core/logfile.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/services/skins.h"
#include "core/services/statistics.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/headlesswindows.h"
#include "base/xmldocument.h"
#include "platform/scrolllockkey.h"
#include "platform/soundplayer.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrlQuery>

#include <functional>
#include <memory>

namespace {

// The add-download dialog as a test scripts it: each exec() runs the next
// answer, which may change the fields like a user would.
struct ScriptedDialog : HeadlessAddDownloadDialog
{
    std::function<int(ScriptedDialog &)> *answer;
    explicit ScriptedDialog(std::function<int(ScriptedDialog &)> *a) : answer(a) {}
    int exec() override { return *answer ? (*answer)(*this) : int(Ok); }
};

struct RecordingTrayIcon : HeadlessDownloadTrayIcon
{
    QStringList *calls;
    explicit RecordingTrayIcon(QStringList *c) : calls(c) { calls->append(QStringLiteral("created")); }
    ~RecordingTrayIcon() override { calls->append(QStringLiteral("freed")); }
    void setHint(const QString &hint) override { calls->append(QStringLiteral("hint ") + hint); }
    void setImage(const QString &source) override { calls->append(QStringLiteral("image ") + source); }
};

struct TestWindows : HeadlessWindows
{
    std::function<int(ScriptedDialog &)> answer;
    int dialogs = 0;
    // What each dialog showed before its answer: file, referer, url.
    QStringList presets;
    QStringList tray;
    QStringList hints;
    int minimized = 0;

    std::unique_ptr<AddDownloadDialogInterface> createAddDownloadDialog() override
    {
        ++dialogs;
        auto dialog = std::make_unique<ScriptedDialog>(&answer);
        return dialog;
    }
    std::unique_ptr<DownloadTrayIconInterface> createDownloadTrayIcon(TPluginDownload *) override
    {
        return std::make_unique<RecordingTrayIcon>(&tray);
    }
    std::function<void()> onHint;
    void showHint(const QString &title, const QString &text, int) override
    {
        hints << title + QLatin1Char('/') + text;
        if (onHint)
            onHint();
    }
    void minimizeApplication() override { ++minimized; }
};

struct CountingKey : ScrollLockKey
{
    int *presses;
    explicit CountingKey(int *p) : presses(p) {}
    void pressAndRelease() override { ++*presses; }
};

struct RecordingPlayer : SoundPlayer
{
    QStringList *played;
    explicit RecordingPlayer(QStringList *p) : played(p) {}
    void stop() override {}
    void play(const QString &file) override { played->append(file); }
};

struct RecordingProject : TSProject
{
    QStringList *calls;
    explicit RecordingProject(QStringList *c) : calls(c) {}
    void Execute() override
    {
        if (calls)
            calls->append(QStringLiteral("execute %1").arg(Id));
    }
};

// A controller in a temporary program folder with the fake protocol
// plug-in (schemes "fake" and "fakes") and, on request, its second build
// that serves "ftp", loaded by the controller through the real host.
class Fixture
{
public:
    explicit Fixture(bool withFtp = false)
    {
        installFixturePlugin(folder.path(), QStringLiteral("fakeprotocol"));
        if (withFtp)
            installFixturePlugin(folder.path(), QStringLiteral("fakeftp"));
        LogFile::open(folder.filePath(QStringLiteral("test.log")));
        controller = std::make_unique<TSucker>();
        Sucker = controller.get();
        controller->LoadPlugins();
        auto w = std::make_unique<TestWindows>();
        windows = w.get();
        controller->SetWindowServices(std::move(w));
        controller->ScrollLock = std::make_unique<CountingKey>(&presses);
        controller->WavePlayer = std::make_unique<RecordingPlayer>(&played);
        controller->Options->SetBool(optUseLog, true);
        downloads = folder.filePath(QStringLiteral("downloads"));
        QDir().mkpath(downloads);
        controller->Options->SetStr(optDownloadDir, downloads + QLatin1Char('/'));
        controller->OnDownloadAdd = [this](TSucker *, TPluginDownload *d) { added.append(d); };
    }
    ~Fixture()
    {
        Sucker = nullptr;
        controller.reset();
        LogFile::close();
    }
    TSucker *operator->() const { return controller.get(); }
    TPluginProtocol *protocol(const QString &scheme = QStringLiteral("fake")) const
    {
        return controller->Plugins->protocolForScheme(scheme);
    }
    int calls(const QString &name) const
    {
        return protocol()->SendMessage(QStringLiteral("calls"), name).toString().toInt();
    }
    QString log() const
    {
        QFile f(folder.filePath(QStringLiteral("test.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString inDownloads(const QString &name) const { return downloads + QLatin1Char('/') + name; }

    TempProgramFolder folder;
    std::unique_ptr<TSucker> controller;
    TestWindows *windows = nullptr;
    QString downloads;
    QList<TPluginDownload *> added;
    QStringList played;
    int presses = 0;
};

} // namespace

class TestDownloads : public QObject
{
    Q_OBJECT

private slots:
    void createDownload_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("served");
        QTest::newRow("plain") << "fake://host/a.bin" << true;
        QTest::newRow("leading blanks") << "   fake://host/a.bin" << true;
        QTest::newRow("upper-case scheme") << "FAKE://host/a.bin" << true;
        QTest::newRow("second scheme") << "fakes://host/a.bin" << true;
        QTest::newRow("no plug-in") << "gopher://host/a.bin" << false;
        QTest::newRow("no scheme") << "host/a.bin" << false;
        QTest::newRow("colon only") << "fake:host/a.bin" << false;
    }
    void createDownload()
    {
        QFETCH(QString, url);
        QFETCH(bool, served);
        Fixture s;
        TPluginDownload *download = s->CreateDownload(url);
        QCOMPARE(download != nullptr, served);
        if (download)
            QCOMPARE(download->Url, url);  // the plug-in gets it as typed
        // Adding without a plug-in still tells the windows, with nothing.
        s.added.clear();
        TPluginDownload *viaAdd = s->AddDownload(url, QString(), nullptr, {}, nullptr);
        QCOMPARE(viaAdd != nullptr, served);
        QCOMPARE(s.added.size(), 1);
        QCOMPARE(s.added.first(), viaAdd);
    }

    void addDownload_optionsReachTheDownload()
    {
        Fixture s;
        s->Options->SetBool(optRememberDir, true);
        const QString target = s.folder.filePath(QStringLiteral("elsewhere/file.zip"));
        TDownloadOptions options;
        options.Priority = 4;
        options.FileName = target;
        options.Login = QStringLiteral("anna");
        options.Password = QStringLiteral("secret");
        options.Referer = QStringLiteral("fake://host/page.html");
        options.Category = QStringLiteral("Archives");
        options.AutoExecute = true;
        options.AutoStart = false;
        options.Mirrors = QStringLiteral("fake://mirror/file.zip");
        TPluginDownload *d = s->AddDownload(QStringLiteral("fake://host/file.zip"), QStringLiteral("fake://other/"),
                                            &options, {QStringLiteral("proxy=p1"), QStringLiteral("cookie=a=b")},
                                            nullptr);
        QVERIFY(d);
        QCOMPARE(int(d->Priority), 4);
        QCOMPARE(d->FileName.toString(), target);
        QCOMPARE(d->User.toString(), QStringLiteral("anna"));
        QCOMPARE(d->Password.toString(), QStringLiteral("secret"));
        QCOMPARE(d->GetValue(QStringLiteral("referer")), options.Referer);
        QCOMPARE(d->GetValue(QStringLiteral("category")), QStringLiteral("Archives"));
        QCOMPARE(d->GetValue(QStringLiteral("execute")), QStringLiteral("true"));
        QCOMPARE(d->GetValue(QStringLiteral("mirror")), options.Mirrors);
        QCOMPARE(d->GetValue(QStringLiteral("proxy")), QStringLiteral("p1"));
        QCOMPARE(d->GetValue(QStringLiteral("cookie")), QStringLiteral("a=b"));
        QCOMPARE(int(d->Status), int(dsPaused));
        QCOMPARE(s->Options->GetStr(optDownloadDir), s.folder.filePath(QStringLiteral("elsewhere/")));
        QCOMPARE(s.log().count(QStringLiteral("DOWNLOAD: Adding fake://host/file.zip")), 1);

        // Without options: the priority setting and the caller's referer.
        s->Options->SetInt(optDownloadPriority, 2);
        TPluginDownload *plain = s->AddDownload(QStringLiteral("fake://host/b.zip"), QStringLiteral("fake://r/"),
                                                nullptr, {}, nullptr);
        QCOMPARE(int(plain->Priority), 2);
        QCOMPARE(plain->GetValue(QStringLiteral("referer")), QStringLiteral("fake://r/"));
        QCOMPARE(plain->GetValue(QStringLiteral("execute")), QString());
        QCOMPARE(int(plain->Status), int(dsWaiting));
    }

    void addDownload_logMasksPasswords()
    {
        Fixture s;
        s->Options->SetBool(optDetailLog, true);
        s->AddDownload(QStringLiteral("fake://anna:secret@host/a.bin"), QString(), nullptr, {}, nullptr);
        s->AddDownloadPrompt(QStringLiteral("fake://anna:secret@host/b.bin"), QString(), nullptr, {});
        QVERIFY(s.log().contains(QStringLiteral("Add Download ")));
        QVERIFY(!s.log().contains(QStringLiteral("secret")));
    }

    void prompt_noPromptAcrossBatch()
    {
        Fixture s;
        s->Options->SetBool(optMonitorPrompt, true);
        s->Options->SetBool(optDownAutoStart, false);
        s->Options->SetInt(optDownloadPriority, 5);
        TDownloadOptions batch;
        batch.Count = 2;
        batch.Priority = 1;
        const QStringList values = {QStringLiteral("noprompt"), QStringLiteral("proxy=p2")};
        TPluginDownload *a = s->AddDownloadPrompt(QStringLiteral("fake://host/a.bin"), QString(), &batch, values);
        TPluginDownload *b = s->AddDownloadPrompt(QStringLiteral("fake://host/b.bin"), QString(), &batch, values,
                                                  s.inDownloads(QStringLiteral("named.bin")));
        QVERIFY(a && b);
        QCOMPARE(s.windows->dialogs, 0);
        QCOMPARE(values.size(), 2);  // the caller's list is left whole
        for (TPluginDownload *d : {a, b}) {
            QCOMPARE(d->GetValue(QStringLiteral("noprompt")), QString());
            QCOMPARE(d->GetValue(QStringLiteral("proxy")), QStringLiteral("p2"));
            // The settings, not the caller's record.
            QCOMPARE(int(d->Priority), 5);
            QCOMPARE(int(d->Status), int(dsPaused));
        }
        QCOMPARE(b->FileName.toString(), s.inDownloads(QStringLiteral("named.bin")));
    }

    void prompt_dialogPresetsAndAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("addsDownload");
        QTest::addColumn<bool>("cancels");
        QTest::newRow("ok") << int(AddDownloadDialogInterface::Ok) << true << false;
        QTest::newRow("cancel") << int(AddDownloadDialogInterface::Cancel) << false << true;
        QTest::newRow("ignore") << int(AddDownloadDialogInterface::Ignore) << false << false;
    }
    void prompt_dialogPresetsAndAnswers()
    {
        QFETCH(int, answer);
        QFETCH(bool, addsDownload);
        QFETCH(bool, cancels);
        Fixture s;
        s->Options->SetBool(optMonitorPrompt, true);
        s->Options->SetBool(optMonitorLeech, true);
        s->Options->SetInt(optDownloadPriority, 3);
        QString seenFile, seenReferer, seenUrl;
        bool seenUseSame = true;
        int seenPriority = 0;
        s.windows->answer = [&](ScriptedDialog &d) {
            seenFile = d.fields.FileName;
            seenReferer = d.referer();
            seenUrl = d.url;
            seenUseSame = d.useSameParamsEnabled;
            seenPriority = d.fields.Priority;
            d.fields.AutoStart = false;
            d.fields.Category = QStringLiteral("Cat");
            return answer;
        };
        const QString url = QStringLiteral("fake://host/cgi/download.cgi");
        TDownloadOptions single;
        single.Count = 1;
        single.AutoStart = true;
        TPluginDownload *d = s->AddDownloadPrompt(url, QString(), &single, {});
        QCOMPARE(s.windows->dialogs, 1);
        QCOMPARE(seenUrl, url);
        QCOMPARE(seenFile, s.inDownloads(QStringLiteral("download.cgi")));
        QCOMPARE(seenReferer, QStringLiteral("fake://host/cgi/"));  // leech referer
        QCOMPARE(seenPriority, 3);
        QVERIFY(!seenUseSame);
        QCOMPARE(d != nullptr, addsDownload);
        QCOMPARE(single.Cancel, cancels);
        // The boxes are remembered as the next defaults whatever the answer.
        QCOMPARE(s->Options->GetBool(optDownAutoStart), false);
        if (d) {
            QCOMPARE(d->GetValue(QStringLiteral("referer")), QStringLiteral("fake://host/cgi/"));
            QCOMPARE(d->GetValue(QStringLiteral("category")), QStringLiteral("Cat"));
            QCOMPARE(int(d->Status), int(dsPaused));
        }
    }

    void prompt_rememberAcrossBatch()
    {
        Fixture s;
        s->Options->SetBool(optMonitorPrompt, true);
        const QString chosen = s.folder.filePath(QStringLiteral("picked"));
        QDir().mkpath(chosen);
        s.windows->answer = [&](ScriptedDialog &d) {
            d.fields.FileName = chosen + QStringLiteral("/renamed.bin");
            d.useSameParams = true;
            return int(AddDownloadDialogInterface::Ok);
        };
        TDownloadOptions batch;
        batch.Count = 3;
        QList<TPluginDownload *> got;
        for (const QString &url : {QStringLiteral("fake://h/one.bin"), QStringLiteral("fake://h/two.bin"),
                                   QStringLiteral("fake://h/x/..%2F..%2Fthree.bin")}) {
            got << s->AddDownloadPrompt(url, QString(), &batch, {});
        }
        QCOMPARE(s.windows->dialogs, 1);
        QCOMPARE(got.size(), 3);
        QCOMPARE(got[0]->FileName.toString(), chosen + QStringLiteral("/renamed.bin"));
        QCOMPARE(got[1]->FileName.toString(), chosen + QStringLiteral("/two.bin"));
        // A name from the address never leaves the chosen folder.
        const QString third = got[2]->FileName.toString();
        QVERIFY2(QFileInfo(third).path() == chosen, qPrintable(third));

        // A remembered answer without a file uses the download folder.
        TDownloadOptions unnamed;
        unnamed.Count = 2;
        unnamed.Remember = 1;
        TPluginDownload *d = s->AddDownloadPrompt(QStringLiteral("fake://h/four.bin"), QString(), &unnamed, {});
        QCOMPARE(d->FileName.toString(), s.inDownloads(QStringLiteral("four.bin")));
        QCOMPARE(s.windows->dialogs, 1);
    }

    void prompt_unservedSchemeDoesNothing()
    {
        Fixture s;
        s->Options->SetBool(optMonitorPrompt, true);
        QVERIFY(!s->AddDownloadPrompt(QStringLiteral("gopher://h/a"), QString(), nullptr, {}));
        QCOMPARE(s.windows->dialogs, 0);
        QVERIFY(s.added.isEmpty());
    }

    void startDownloads_freeSpace_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<qint64>("free");
        QTest::addColumn<bool>("runs");
        QTest::newRow("one byte short") << "downloads" << qint64(10485759) << false;
        QTest::newRow("exactly enough") << "downloads" << qint64(10485760) << true;
        QTest::newRow("unknown") << "downloads" << qint64(-1) << true;
        QTest::newRow("no folder set") << "" << qint64(0) << true;
    }
    void startDownloads_freeSpace()
    {
        QFETCH(QString, dir);
        QFETCH(qint64, free);
        QFETCH(bool, runs);
        Fixture s;
        s->Options->SetStr(optDownloadDir, dir.isEmpty() ? QString() : s.downloads);
        s->FreeSpaceQuery = [free](const QString &) { return free; };
        QStringList status;
        s->OnStatusMessage = [&](TSucker *, const QString &text) { status << text; };
        QStringList order;
        RecordingProject p1(&order), p2(&order);
        p1.Id = 1;
        p2.Id = 2;
        s->Projects->Add(&p1);
        s->Projects->Add(&p2);
        const int before = s.calls(QStringLiteral("ProcessQueue"));
        s->StartDownloads();
        QCOMPARE(s.calls(QStringLiteral("ProcessQueue")) - before, runs ? 1 : 0);
        QCOMPARE(order, runs ? QStringList({"execute 1", "execute 2"}) : QStringList());
        QCOMPARE(status, runs ? QStringList() : QStringList({Strings::ErrorSpace}));
        s->Projects->Remove(1);
        s->Projects->Remove(2);

        // A closing batch holds every pass back.
        s->Closing = true;
        s->FreeSpaceQuery = {};
        const int held = s.calls(QStringLiteral("ProcessQueue"));
        s->StartDownloads();
        QCOMPARE(s.calls(QStringLiteral("ProcessQueue")), held);
        s->Closing = false;
    }

    // A batch holds the passes asked for during its walk, nested batches
    // until the outer one ends, and leaves the closing flag alone.
    void startDownloads_batch()
    {
        Fixture s;
        s->FreeSpaceQuery = [](const QString &) { return qint64(-1); };
        const auto passes = [&] { return s.calls(QStringLiteral("ProcessQueue")); };
        const int before = passes();
        {
            TSucker::Batch outer(s.controller.get());
            s->StartDownloads();
            {
                TSucker::Batch inner(s.controller.get());
                s->StartDownloads();
            }
            QVERIFY(s->InBatch());
            s->StartDownloads();
            QVERIFY(!s->Closing);
        }
        QCOMPARE(passes(), before);
        QVERIFY(!s->InBatch());
        s->StartDownloads();
        QCOMPARE(passes(), before + 1);
        // An unpaired end never makes the count negative.
        s->EndBatch();
        QVERIFY(!s->InBatch());
        s->StartDownloads();
        QCOMPARE(passes(), before + 2);
    }

    void completion_toHistory_data()
    {
        QTest::addColumn<bool>("inProject");
        QTest::addColumn<bool>("projectSound");
        QTest::addColumn<bool>("historyNoProject");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("history");
        QTest::addColumn<bool>("hint");
        QTest::newRow("single") << false << true << true << 3 << true << true << true;
        QTest::newRow("project, settings off") << true << false << false << 3 << true << true << false;
        QTest::newRow("project, settings on") << true << true << true << 3 << false << false << false;
        QTest::newRow("news") << false << false << false << 2 << true << false << true;
    }
    void completion_toHistory()
    {
        QFETCH(bool, inProject);
        QFETCH(bool, projectSound);
        QFETCH(bool, historyNoProject);
        QFETCH(int, kind);
        QFETCH(bool, sound);
        QFETCH(bool, history);
        QFETCH(bool, hint);
        Fixture s;
        s->Options->SetBool(optProjectSound, projectSound);
        s->Options->SetBool(optHistoryNoProject, historyNoProject);
        s->Options->SetBool(optHintDownEnd, true);
        s->Options->SetBool(optMinimizeDone, true);
        s->Options->SetBool(optNoHintsNNTP, false);
        s->Options->SetBool(optHintsMinimized, true);
        s->TrayIconTag = 1;
        s->Sounds->addChild(QStringLiteral("DownComplete"))->setValue(QStringLiteral("/sounds/done.wav"));
        TSHistoryCategory *cat = s->HistoryCats->Add();
        cat->Name = QStringLiteral("Docs");
        cat->Extensions = QStringLiteral(".pdf");
        cat->Id = 7;
        RecordingProject project(nullptr);
        TDownloadOptions options;
        options.AutoStart = true;
        options.Category = QStringLiteral("Docs");
        options.FileName = s.inDownloads(QStringLiteral("report.bin"));
        QStringList status;
        s->OnStatusMessage = [&](TSucker *, const QString &text) { status << text; };
        TPluginDownload *d = s->AddDownload(QStringLiteral("fake://host/report.bin?size=300&chunks=3&kind=%1").arg(kind),
                                            QString(), &options, {}, inProject ? &project : nullptr);
        QVERIFY(d);
        s->StartDownloads();
        QTRY_COMPARE(s->History->Count() + int(!history), 1);
        QTRY_VERIFY(status.contains(QStringLiteral("Finished report.bin")));
        QCOMPARE(s.played.contains(QStringLiteral("/sounds/done.wav")), sound);
        QCOMPARE(s->Statistics->GetDownloadsTotal(), qint64(300));
        if (history) {
            const TSHistoryItem *item = s->History->GetItem(0);
            QCOMPARE(item->Filename, s.inDownloads(QStringLiteral("report.bin")));
            QCOMPARE(item->Size, qint64(300));
            QCOMPARE(item->Cat, 7);
            QVERIFY(s.log().contains(QStringLiteral("DOWNLOAD: Finished fake://host/report.bin")));
        } else {
            QCOMPARE(s->History->Count(), 0);
        }
        QCOMPARE(s->LastFile.isEmpty(), !hint);
        QCOMPARE(s.windows->minimized, 1);  // nothing left to download
        const QStringList expectedHints = {QStringLiteral("Download Terminated/Sivano has finished downloading report.bin")};
        QCOMPARE(s.windows->hints, hint ? expectedHints : QStringList());
        if (inProject)
            d->Free();  // a project frees its own downloads
    }

    void addedDownload_isFollowed()
    {
        // A download a plug-in made for itself joins the controller's.
        Fixture s;
        TPluginDownload *d = s.protocol()->CreateDownload(QStringLiteral("fake://host/own.bin?size=10"));
        s->AddedDownload(d);
        QCOMPARE(s.added, QList<TPluginDownload *>({d}));
        s->StartDownloads();
        QTRY_COMPARE(s->History->Count(), 1);
        QCOMPARE(s->History->GetItem(0)->Url, d->Url);
    }

    void completion_downloadDeletedMeanwhile()
    {
        // The user may delete a download while its completion waits on a
        // window; the rest of the step must not touch it.
        Fixture s;
        s->Options->SetBool(optHintDownEnd, true);
        s->Options->SetBool(optHintsMinimized, true);
        s->Options->SetBool(optShowDownloadsTray, true);
        s->TrayIconTag = 1;
        TDownloadOptions options;
        options.AutoStart = true;
        TPluginDownload *d = s->AddDownload(QStringLiteral("fake://host/gone.bin"), QString(), &options, {}, nullptr);
        s.windows->onHint = [&] { d->Free(); };
        s->StartDownloads();
        const int before = s.calls(QStringLiteral("ProcessQueue"));
        QTRY_COMPARE(s.windows->hints.size(), 1);
        QCOMPARE(s.calls(QStringLiteral("ProcessQueue")), before + 1);  // the next pass still runs
        QCOMPARE(s.protocol()->SendMessage(QStringLiteral("downloads"), QString()).toString(), QStringLiteral("0"));
    }

    void failure_hintAndValues()
    {
        Fixture s;
        s->Options->SetBool(optHintDownError, true);
        s->Options->SetBool(optHintsMinimized, true);
        s->TrayIconTag = 1;
        TDownloadOptions options;
        options.AutoStart = true;
        options.FileName = s.inDownloads(QStringLiteral("broken.bin"));
        const QString listed = s.inDownloads(QStringLiteral("listed.txt"));
        QFile(listed).open(QIODevice::WriteOnly);
        s->AddDownload(QStringLiteral("fake://host/broken.bin?chunks=2&fail=1&set=history:") + listed, QString(), &options, {},
                       nullptr);
        s->StartDownloads();
        QTRY_COMPARE(s.windows->hints, QStringList({"Download Failed/Sivano has failed downloading broken.bin"}));
        // "history" files an extra item from the file the plug-in names.
        QCOMPARE(s->History->Count(), 1);
        QCOMPARE(s->History->GetItem(0)->Filename, listed);
    }

    void redirect_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("follows");
        QTest::newRow("http to ftp") << 0 << "ftp://mirror/pub/a.bin" << true;
        QTest::newRow("http to FTP upper case") << 0 << "FTP://mirror/pub/a.bin" << true;
        QTest::newRow("http to http") << 0 << "http://other/a.bin" << false;
        QTest::newRow("http to https") << 0 << "HTTPS://other/a.bin" << false;
        QTest::newRow("http to another scheme") << 0 << "fake://other/a.bin" << false;
        QTest::newRow("not an http download") << 1 << "ftp://mirror/pub/a.bin" << false;
    }
    void redirect()
    {
        QFETCH(int, kind);
        QFETCH(QString, target);
        QFETCH(bool, follows);
        Fixture s(true);
        TDownloadOptions options;
        options.AutoStart = true;
        options.AutoExecute = true;
        options.Priority = 4;
        options.Category = QStringLiteral("Music");
        options.FileName = s.inDownloads(QStringLiteral("a.bin"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("kind"), QString::number(kind));
        query.addQueryItem(QStringLiteral("set"), QStringLiteral("redirect:") + target);
        query.addQueryItem(QStringLiteral("hold"), QStringLiteral("1"));
        const QString url = QStringLiteral("fake://host/a.bin?") + query.toString(QUrl::FullyEncoded);
        QVERIFY(s->AddDownload(url, QString(), &options, {}, nullptr));
        s.added.clear();
        s->StartDownloads();
        // First step: status running, then the size and the values.
        QVERIFY(s.protocol()->SendMessage(QStringLiteral("step"), url).toString() == QLatin1String("1"));
        QCOMPARE(s.added.size(), follows ? 1 : 0);
        if (!follows)
            return;
        TPluginDownload *next = s.added.first();
        QCOMPARE(next->Url, target);
        QCOMPARE(next->FileName.toString(), s.inDownloads(QStringLiteral("a.bin")));
        QCOMPARE(next->GetValue(QStringLiteral("category")), QStringLiteral("Music"));
        QCOMPARE(int(next->Priority), 4);
        // A redirected download is never opened by itself.
        QCOMPARE(next->GetValue(QStringLiteral("execute")), QString());
        QVERIFY(next->Status != dsPaused);
    }

    void trayImageName_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "DOWN000";
        QTest::newRow("6") << 6 << "DOWN000";
        QTest::newRow("7") << 7 << "DOWN007";
        QTest::newRow("13") << 13 << "DOWN007";
        QTest::newRow("14") << 14 << "DOWN014";
        QTest::newRow("90") << 90 << "DOWN084";
        QTest::newRow("91") << 91 << "DOWN091";
        QTest::newRow("99") << 99 << "DOWN091";
        QTest::newRow("100") << 100 << "DOWN100";
    }
    void trayImageName()
    {
        QFETCH(int, percent);
        QFETCH(QString, name);
        QCOMPARE(TSHostNotifier::TrayImageName(percent), name);
    }

    // Every percentage finds a built-in picture, and each step has its own.
    void trayImagesAreBuiltIn()
    {
        QSet<QString> names;
        QSet<QByteArray> pictures;
        for (int percent = 0; percent <= 100; ++percent) {
            const QString name = TSHostNotifier::TrayImageName(percent);
            if (names.contains(name))
                continue;
            names.insert(name);
            QFile file(QStringLiteral(":/") + name);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
            const QByteArray bytes = file.readAll();
            QVERIFY2(!QImage::fromData(bytes).isNull(), qPrintable(name));
            pictures.insert(bytes);
        }
        QCOMPARE(names.size(), 15);
        QCOMPARE(pictures.size(), names.size());
    }

    void traySkinImage()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        for (const char *name : {"50.ico", "050.ico", "020.ico"})
            QFile(folder + QLatin1String(name)).open(QIODevice::WriteOnly);
        QCOMPARE(TSHostNotifier::TraySkinImage(folder, 50), folder + QStringLiteral("50.ico"));
        QCOMPARE(TSHostNotifier::TraySkinImage(folder, 49), folder + QStringLiteral("020.ico"));
        QCOMPARE(TSHostNotifier::TraySkinImage(folder, 77), folder + QStringLiteral("050.ico"));
        QCOMPARE(TSHostNotifier::TraySkinImage(folder, 19), QString());
    }

    void trayIcon_followsRunningDownload()
    {
        Fixture s;
        s->Options->SetBool(optShowDownloadsTray, true);
        TDownloadOptions options;
        options.AutoStart = true;
        const QString url = QStringLiteral("fake://host/movie.avi?size=100&chunks=4&hold=1");
        QVERIFY(s->AddDownload(url, QString(), &options, {}, nullptr));
        s->StartDownloads();
        auto step = [&] { return s.protocol()->SendMessage(QStringLiteral("step"), url).toString(); };
        for (int i = 0; i < 5; ++i)
            QCOMPARE(step(), QStringLiteral("1"));
        const QStringList images = s.windows->tray.filter(QStringLiteral("image "));
        // 0, 25, 50, 75, 100 %: each image is set once, only when it changes.
        QCOMPARE(images, (QStringList{"image :/DOWN000", "image :/DOWN021", "image :/DOWN049", "image :/DOWN070",
                                      "image :/DOWN100"}));
        QVERIFY(s.windows->tray.contains(QStringLiteral("hint movie.avi - 50%")));
        QCOMPARE(s.windows->tray.first(), QStringLiteral("created"));
        QCOMPARE(s.windows->tray.count(QStringLiteral("created")), 1);
        // Finished: the icon goes.
        QCOMPARE(step(), QStringLiteral("1"));
        QCOMPARE(s.windows->tray.last(), QStringLiteral("freed"));
    }

    void dataReceived_blinksWhenQuiet()
    {
        Fixture s;
        s->Options->SetBool(optSpeedIndicator, true);
        s->DataReceived(100);
        QCOMPARE(s.presses, 2);  // on and off again
        s->LastActivity = QDateTime::currentDateTime();
        s->DataReceived(100);
        QCOMPARE(s.presses, 2);
        s->LastActivity = QDateTime::currentDateTime().addSecs(-6);
        s->DataReceived(0);
        QCOMPARE(s.presses, 2);
        s->DataReceived(-5);
        s->Options->SetBool(optSpeedIndicator, false);
        s->DataReceived(50);
        QCOMPARE(s.presses, 2);
        QCOMPARE(s->Statistics->GetDownloadsTotal(), qint64(250));
    }

    void autoSave()
    {
        Fixture s;
        qint64 clock = 1000000;
        s->MonotonicClock = [&] { return clock; };
        auto saves = [&] { return s.calls(QStringLiteral("SaveOptions")); };
        s->Options->SetInt(optAutoDownloads, 2);
        s->AutoSave();  // before the settings are loaded the lists are not read yet
        QCOMPARE(saves(), 0);
        s->Loaded = true;
        s->Options->SetInt(optAutoDownloads, 0);
        s->AutoSave();
        QCOMPARE(saves(), 0);
        s->Options->SetInt(optAutoDownloads, 2);
        s->AutoSave();  // never saved yet: saves at once
        QCOMPARE(saves(), 1);
        s->AutoSave();
        QCOMPARE(saves(), 1);
        clock += (2 * 60 + 59) * 1000;
        s->AutoSave();  // two whole minutes are not more than two
        QCOMPARE(saves(), 1);
        // The wall clock set back a day changes nothing.
        s->LastAutoSave = QDateTime::currentDateTime().addDays(1);
        clock += 1000;
        s->AutoSave();
        QCOMPARE(saves(), 2);
    }

    // Downloads of the user's own and the open projects are written soon
    // after they change, a burst in one write; a project's downloads and
    // anything before the settings are loaded are not.
    void listsSavedSoonAfterChanges()
    {
        Fixture s;
        auto saves = [&] { return s.calls(QStringLiteral("SaveOptions")); };
        const int wait = TListSaver::DelayMs * 5;
        // Only these saves: none of the periodic ones.
        s->Options->SetInt(optAutoDownloads, 0);
        s->AddDownload(QStringLiteral("fake://host/early.bin"), QString(), nullptr, {}, nullptr);
        QTest::qWait(TListSaver::DelayMs * 2);
        QCOMPARE(saves(), 0);

        s->Loaded = true;
        QList<TPluginDownload *> burst;
        for (int i = 0; i < 5; ++i)
            burst << s->AddDownload(QStringLiteral("fake://host/%1.bin").arg(i), QString(), nullptr, {}, nullptr);
        QCOMPARE(saves(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(saves(), 1, wait);
        QTest::qWait(TListSaver::DelayMs * 2);
        QCOMPARE(saves(), 1);

        RecordingProject project(nullptr);
        TPluginDownload *owned =
            s->AddDownload(QStringLiteral("fake://host/page.html"), QString(), nullptr, {}, &project);
        QVERIFY(owned);
        owned->Free();
        QTest::qWait(TListSaver::DelayMs * 2);
        QCOMPARE(saves(), 1);

        burst.takeFirst()->Free();
        QTRY_COMPARE_WITH_TIMEOUT(saves(), 2, wait);

        // A project that opens or closes is in the index of the settings
        // file a moment later.
        const QString options = s.folder.filePath(QStringLiteral("Options.xml"));
        const auto indexed = [&] {
            XmlDocument doc;
            const XmlElement *index = doc.loadFromFile(options) ? doc.root()->child(QStringLiteral("Projects")) : nullptr;
            QStringList files;
            for (const XmlElement *entry : index ? index->children() : QList<XmlElement *>())
                files << entry->attribute(QStringLiteral("File"));
            return files;
        };
        auto *opened = new RecordingProject(nullptr);
        opened->File = s.folder.filePath(QStringLiteral("Site.spf"));
        s->Projects->Add(opened);
        QTRY_COMPARE_WITH_TIMEOUT(indexed(), QStringList{opened->File}, wait);
        s->ProjectClosed(opened);
        delete opened;
        QTRY_COMPARE_WITH_TIMEOUT(indexed(), QStringList(), wait);

        // Once the index's projects are open, one joining the list is
        // written at the next turn of the event loop, not a second later.
        s->StartUpProjects();
        auto *handedOver = new RecordingProject(nullptr);
        handedOver->File = s.folder.filePath(QStringLiteral("Late.spf"));
        s->Projects->Add(handedOver);
        QTest::qWait(50);
        QCOMPARE(indexed(), QStringList{handedOver->File});
        s->ProjectClosed(handedOver);
        delete handedOver;
    }

    // With SaveHistory on, a finished file and a change of the categories
    // reach Options.xml within about a second; with it off the history
    // causes no write.
    void historySavedSoonAfterChanges()
    {
        Fixture s;
        s->Options->SetInt(optAutoDownloads, 0);
        s->Loaded = true;
        const QString options = s.folder.filePath(QStringLiteral("Options.xml"));
        const auto saved = [&](const QString &url) {
            return readFile(options).contains(url.toUtf8());
        };
        const int wait = TListSaver::DelayMs * 5;

        s->Options->SetBool(optSaveHistory, false);
        s->History->Add()->SetUrl(QStringLiteral("http://host/off.bin"));
        QTest::qWait(TListSaver::DelayMs * 2);
        QVERIFY(!QFile::exists(options));

        s->Options->SetBool(optSaveHistory, true);
        s->History->Add()->SetUrl(QStringLiteral("http://host/on.bin"));
        QTRY_VERIFY_WITH_TIMEOUT(saved(QStringLiteral("http://host/on.bin")), wait);

        TSHistoryCategory *category = s->HistoryCats->Add();
        category->Name = QStringLiteral("Fresh category");
        s->CategoriesChanged();
        QTRY_VERIFY_WITH_TIMEOUT(saved(QStringLiteral("Fresh category")), wait);
    }

    // A settings write waits SpacingFactor times as long as the last one
    // took: a long history written for a crawl's every file costs a bounded
    // share of the time. The lists keep their own pace meanwhile; a project
    // joining the list does not wait; Flush writes what waits at once.
    void settingsWritesAreSpaced()
    {
        qint64 clock = 0;
        int settings = 0;
        int lists = 0;
        TListSaver saver([&] { ++lists; }, [&] {
            ++settings;
            clock += 1000;  // a write of a long history
        });
        saver.Clock = [&] { return clock; };
        saver.SettingsChanged();
        QTRY_COMPARE_WITH_TIMEOUT(settings, 1, TListSaver::DelayMs * 5);
        // Four seconds of the clock must pass after that write.
        saver.SettingsChanged();
        saver.DownloadsChanged();
        QTRY_COMPARE_WITH_TIMEOUT(lists, 1, TListSaver::DelayMs * 5);
        QTest::qWait(TListSaver::DelayMs / 2);
        QCOMPARE(settings, 1);
        clock += TListSaver::SpacingFactor * 1000;
        QTRY_COMPARE_WITH_TIMEOUT(settings, 2, TListSaver::DelayMs * 5);
        QVERIFY(!saver.Pending());

        saver.SettingsChanged();
        saver.ProjectsChanged(true);
        QTRY_COMPARE_WITH_TIMEOUT(settings, 3, 200);
        saver.SettingsChanged();
        saver.Flush();
        QCOMPARE(settings, 4);
        QVERIFY(!saver.Pending());
    }
};

QTEST_MAIN(TestDownloads)
#include "tst_downloads.moc"
