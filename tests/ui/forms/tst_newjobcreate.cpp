/*
 * Qt Test suite that drives the new-job wizard to create web, FTP and news projects and single
 * downloads, then checks what the controller ends up holding. Rig builds a controller scope with
 * three plug-in names, a download folder and proxy settings parsed from XML, and opens one wizard
 * per test. The data-driven projects test pairs each row's setup lambda with field names and
 * expected strings. field() turns each named project field into text, and the test compares it on
 * both the live project and a copy reloaded from the saved file. The other tests cover an
 * unwritable project path, a single download and an address no plug-in serves.
 */
#include "base/commatext.h"
#include "base/datecodec.h"
#include "base/xmldocument.h"
#include "common/controllerscope.h"
#include "common/scriptedchooser.h"
#include "contract/plugindownload.h"
#include "core/downloadevents.h"
#include "core/engine/handler.h"
#include "core/engine/pftp.h"
#include "core/engine/pnntp.h"
#include "core/engine/projects.h"
#include "core/engine/pweb.h"
#include "core/engine/startpoint.h"
#include "core/options.h"
#include "core/strings.h"
#include "ui/forms/newjob.h"
#include "ui_joblimits.h"
#include "ui_newjob.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

using Setup = std::function<void(TfoNewJob *)>;

// Appends a checkable group row whose second column is "10" and whose UserRole+1 data holds the
// group's news address; the "news groups" row still expects unticked groups among the start
// points.
void addGroup(TfoNewJob *wizard, const QString &name, bool ticked)
{
    auto *row = new QTreeWidgetItem(wizard->ui->GroupBox, {name, QStringLiteral("10")});
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    row->setData(0, Qt::UserRole + 1, QStringLiteral("news://news.example/") + name);
}

// Lists handler class names in the project's own order, comma-joined, so the expected strings
// depend on that order; a project without handlers gives an empty string.
QString handlers(const TSProject *project)
{
    QStringList names;
    for (int i = 0; i < project->HandlerCount(); ++i)
        names.append(project->HandlerAt(i)->ClassName());
    return names.join(QLatin1Char(','));
}

// The project's fields a row looks at, as text.
QString field(const TSProject *project, const QString &name)
{
    // Names must match exactly; an unknown name falls through to "?" plus the name, so a misspelt
    // field in a row fails the comparison instead of passing.
    if (name == QLatin1String("MinFileSize"))
        return QString::number(project->MinFileSize);
    if (name == QLatin1String("MaxFileSize"))
        return QString::number(project->MaxFileSize);
    if (name == QLatin1String("MaxSize"))
        return QString::number(project->MaxSize);
    if (name == QLatin1String("MaxFiles"))
        return QString::number(project->MaxFiles);
    // MinDate is kept as a day count, so it is turned back into a date and written as ISO text,
    // e.g. "2020-05-17".
    if (name == QLatin1String("MinDate"))
        return DateCodec::fromDays(project->MinDate).date().toString(Qt::ISODate);
    if (name == QLatin1String("AcceptFormats"))
        return project->AcceptFormats.join(QLatin1Char(','));
    if (name == QLatin1String("DenyFormats"))
        return project->DenyFormats.join(QLatin1Char(','));
    if (name == QLatin1String("SaveFiles"))
        return project->SaveFiles ? QStringLiteral("on") : QStringLiteral("off");
    if (name == QLatin1String("Handlers"))
        return handlers(project);
    if (name == QLatin1String("StartPoints")) {
        QStringList addresses;
        for (int i = 0; i < project->StartPoints->Count(); ++i)
            addresses.append(project->StartPoints->GetItem(i)->Address);
        return addresses.join(QLatin1Char(' '));
    }
    // Only the first start point is read, so the project needs at least one; web gives
    // Level/LevelIn/LevelOut such as "-1/-1/0", FTP a single level, and any other kind an empty
    // string.
    if (name == QLatin1String("Levels")) {
        TStartPoint *start = project->StartPoints->GetItem(0);
        if (auto *web = dynamic_cast<TWStartPoint *>(start))
            return QStringLiteral("%1/%2/%3").arg(web->Level).arg(web->LevelIn).arg(web->LevelOut);
        if (auto *ftp = dynamic_cast<TFStartPoint *>(start))
            return QString::number(ftp->Level);
        return QString();
    }
    // The static_cast assumes a web project, so rows ask for Wait only on web jobs.
    if (name == QLatin1String("Wait"))
        return QString::number(static_cast<const TPWeb *>(project)->Wait);
    // qobject_cast picks the web proxy when it applies; any other project is read as an FTP
    // project.
    if (name == QLatin1String("Proxy")) {
        if (auto *web = qobject_cast<const TPWeb *>(project))
            return web->Proxy;
        return static_cast<const TPFtp *>(project)->Proxy;
    }
    if (name == QLatin1String("Login"))
        return project->Username + QLatin1Char(':') + project->Password;
    if (name == QLatin1String("Priority"))
        return QString::number(project->Priority);
    // Binaries and Cyclic cast to the news project type and appear only in news rows.
    if (name == QLatin1String("Binaries"))
        return static_cast<const TPNntp *>(project)->Binaries ? QStringLiteral("on") : QStringLiteral("off");
    if (name == QLatin1String("Cyclic"))
        return static_cast<const TPNntp *>(project)->Cyclic ? QStringLiteral("on") : QStringLiteral("off");
    return QStringLiteral("?") + name;
}

// Per-test fixture that owns the controller scope, the scripted chooser and the wizard under test.
struct Rig
{
    // The scope is built with fake HTTP, FTP and news plug-in names; the XML makes "Office" the
    // current HTTP proxy and "Gate" the current FTP proxy, and these are the proxy values the
    // tests expect.
    Rig()
        : Scope({QStringLiteral("fakehttp"), QStringLiteral("fakeftp"), QStringLiteral("fakenews")})
    {
        Downloads = Scope.Folder.path() + QStringLiteral("/Downloads/");
        Scope->Options->SetStr(optDownloadDir, Downloads);
        const QString xml = QStringLiteral("<Options><Proxies><Http Current=\"Office\">"
                                           "<Proxy Name=\"Office\" Host=\"office.example\" Port=\"8080\"/></Http>"
                                           "<Ftp Current=\"Gate\"><Proxy Name=\"Gate\" Host=\"gate.example\"/></Ftp>"
                                           "</Proxies></Options>");
        XmlDocument settings;
        if (settings.loadFromData(xml.toUtf8()))
            Scope->Options->LoadFromXml(settings.root());
        // The download folder is set again after LoadFromXml so it holds whatever the XML load did
        // to the options; if the XML fails to parse, the options simply stay without proxies.
        Scope->Options->SetStr(optDownloadDir, Downloads);
    }
    // QPointer goes null once the wizard is destroyed, and deleting null does nothing.
    ~Rig() { delete Wizard.data(); }

    // The wizard has no parent and is kept by Rig; QuickStart must run before the test touches
    // kind-specific widgets.
    TfoNewJob *open(TfoNewJob::TJobKind kind, const QString &url)
    {
        Wizard = new TfoNewJob(nullptr, url);
        Wizard->QuickStart(kind);
        return Wizard;
    }

    ControllerScope Scope;
    ChooserScope Chooser;
    QString Downloads;
    QPointer<TfoNewJob> Wizard;
};

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestNewJobCreate : public QObject
{
    Q_OBJECT

private slots:
    // Flushes objects queued with deleteLater so nothing from one test is still alive during the
    // next.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Wizard answers → the project, live and read back from its file.
    void projects_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("values");
        // Kinds go in as int because the column is int; projects() casts them back to TJobKind.
        const int web = TfoNewJob::jkWeb;
        const int ftp = TfoNewJob::jkFtp;
        const int news = TfoNewJob::jkNews;

        QTest::newRow("web defaults")
            << web << Setup([](TfoNewJob *) {})
            << QStringList{"Handlers", "SaveFiles", "Levels", "MaxFiles", "MinFileSize", "AcceptFormats", "Proxy",
                           "Priority", "Wait", "StartPoints"}
            << QStringList{"TSHLinks", "on", "-1/-1/0", "0", "0", "", "Office", "3", "0", "http://www.example.com/"};
        // Spin boxes hold kilobytes and the project stores bytes: 10000000 × 1024 = 10240000000,
        // which needs a 64-bit field; 10240 and 204800000 come from the untouched minimum and
        // total boxes the same way.
        QTest::newRow("sizes in kilobytes")
            << web << Setup([](TfoNewJob *w) {
                   w->ui->Limits->ui->MinSizeCheck->setChecked(true);
                   w->ui->Limits->ui->TotalCheck->setChecked(true);
                   w->ui->Limits->ui->MaxSizeCheck->setChecked(true);
                   w->ui->Limits->ui->MaxSizeValue->setValue(10000000);
                   w->ui->Limits->ui->FilesCheck->setChecked(true);
                   w->ui->Limits->ui->FilesValue->setValue(25);
               })
            << QStringList{"MinFileSize", "MaxSize", "MaxFileSize", "MaxFiles"}
            << QStringList{"10240", "204800000", "10240000000", "25"};
        QTest::newRow("a date limit") << web << Setup([](TfoNewJob *w) {
            w->ui->Limits->ui->AfterCheck->setChecked(true);
            w->ui->Limits->ui->AfterDate->setDate(QDate(2020, 5, 17));
        }) << QStringList{"MinDate"} << QStringList{"2020-05-17"};
        // Ticking items 1 and 6 of the predefined list yields four accepted extensions, and the
        // custom refuse text ".tmp,.Bak" comes back upper-cased as ".TMP,.BAK".
        QTest::newRow("predefined extensions")
            << web << Setup([](TfoNewJob *w) {
                   w->ui->Accept->PredefinedButton->setChecked(true);
                   w->ui->Accept->List->topLevelItem(1)->setCheckState(0, Qt::Checked);
                   w->ui->Accept->List->topLevelItem(6)->setCheckState(0, Qt::Checked);
                   w->ui->Refuse->CustomButton->setChecked(true);
                   w->ui->Refuse->CustomText->setText(QStringLiteral(".tmp,.Bak"));
               })
            << QStringList{"AcceptFormats", "DenyFormats"} << QStringList{".EXE,.COM,.JS,.VBS", ".TMP,.BAK"};
        // Turning off local copies only clears SaveFiles; the links handler stays.
        QTest::newRow("links only") << web << Setup([](TfoNewJob *w) {
            w->ui->LocalCopy->setChecked(false);
            w->ui->ExtractLinks->setChecked(true);
        }) << QStringList{"SaveFiles", "Handlers"} << QStringList{"off", "TSHLinks"};
        // A ticked in-level box keeps its untouched value 5 and an unticked out-level box stores
        // -1; priority index 4 becomes 5, and proxy index 0 gives an empty proxy name.
        QTest::newRow("e-mails, levels, login, wait")
            << web << Setup([](TfoNewJob *w) {
                   w->ui->ExtractEmails->setChecked(true);
                   w->ui->LevelCheck->setChecked(true);
                   w->ui->LevelValue->setValue(7);
                   w->ui->LevelInCheck->setChecked(true);
                   w->ui->LevelOutCheck->setChecked(false);
                   w->ui->AddPrjLogin->setText(QStringLiteral("me"));
                   w->ui->AddPrjPassword->setText(QStringLiteral("se cret"));
                   w->ui->AddPrjPriority->setCurrentIndex(4);
                   w->ui->WaitCheck->setChecked(true);
                   w->ui->WaitValue->setValue(5);
                   w->ui->AddPrjProxy->setCurrentIndex(0);
               })
            << QStringList{"Handlers", "Levels", "Login", "Priority", "Wait", "Proxy"}
            << QStringList{"TSHLinks,TSHEmail", "7/5/-1", "me:se cret", "5", "5", ""};
        // FTP keeps a single level, adds the file-list handler and takes the "Gate" proxy.
        QTest::newRow("ftp list only") << ftp << Setup([](TfoNewJob *w) {
            w->ui->FtpLocalCopy->setChecked(false);
            w->ui->FtpListFiles->setChecked(true);
            w->ui->FtpLevelCheck->setChecked(true);
            w->ui->FtpLevelValue->setValue(3);
        }) << QStringList{"SaveFiles", "Handlers", "Levels", "StartPoints", "Proxy"}
           << QStringList{"off", "TSHLinks,TSHFiles", "3", "ftp://ftp.example.com/pub/", "Gate"};
        QTest::newRow("news groups") << news << Setup([](TfoNewJob *w) {
            addGroup(w, QStringLiteral("alt.a"), true);
            addGroup(w, QStringLiteral("alt.b"), false);
            addGroup(w, QStringLiteral("alt.c"), true);
            w->ui->CollectEmails->setChecked(true);
            w->ui->ExtractNewsLinks->setChecked(true);
            w->ui->Cyclic->setChecked(true);
        }) << QStringList{"StartPoints", "Handlers", "Binaries", "SaveFiles", "Cyclic"}
           << QStringList{"news://news.example/alt.a news://news.example/alt.b news://news.example/alt.c",
                          "TSHNewsLinks,TSHEmail", "on", "on", "on"};
        // Unticking binaries clears both Binaries and SaveFiles, leaving only the e-mail handler.
        QTest::newRow("news without binaries") << news << Setup([](TfoNewJob *w) {
            addGroup(w, QStringLiteral("alt.a"), true);
            w->ui->ExtractBinaries->setChecked(false);
            w->ui->CollectEmails->setChecked(true);
        }) << QStringList{"Binaries", "SaveFiles", "Handlers"} << QStringList{"off", "off", "TSHEmail"};
    }
    void projects()
    {
        QFETCH(int, kind);
        QFETCH(Setup, setup);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, values);
        Rig rig;
        const QString url = kind == TfoNewJob::jkFtp ? QStringLiteral("ftp://ftp.example.com/pub/")
                                                     : QStringLiteral("http://www.example.com/");
        TfoNewJob *wizard = rig.open(TfoNewJob::TJobKind(kind), url);
        // News jobs get a name so the wizard can build a project from the group list.
        if (kind == TfoNewJob::jkNews)
            wizard->ui->AddNntpName->setText(QStringLiteral("groups"));
        setup(wizard);
        const QString folder = rig.Downloads + QStringLiteral("job/");
        QVERIFY(QDir().mkpath(folder));
        // The project file goes in a folder of its own beside a job.spl left over from an older
        // project.
        wizard->ProjectFile = folder + QStringLiteral("job.spf");
        // A message list of an older project of that file goes.
        const QString spl = folder + QStringLiteral("job.spl");
        QVERIFY(writeText(spl, "old"));
        // The count is taken first so the new project is found at index before, whatever the scope
        // already held.
        const int before = rig.Scope->Projects->Count();
        wizard->CreateJob();

        QCOMPARE(rig.Scope->Projects->Count(), before + 1);
        TSProject *project = rig.Scope->Projects->GetItem(before);
        QCOMPARE(project->File, wizard->ProjectFile);
        QVERIFY(rig.Scope.Windows->Messages.isEmpty());
        QFile file(project->File);
        QVERIFY(file.exists());
        // The saved file must not be readable by group or others.
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
        // The stale job.spl is removed for web and FTP jobs but kept for news jobs.
        QCOMPARE(QFile::exists(spl), kind != TfoNewJob::jkNews);

        QString error;
        // Reloading from disk checks that every field survives a save and load; the error text is
        // shown if it fails.
        std::unique_ptr<TSProject> reloaded = TSProject::LoadFromFile(project->File, &error);
        QVERIFY2(reloaded, qPrintable(error));
        for (int i = 0; i < fields.size(); ++i) {
            QCOMPARE(field(project, fields.at(i)), values.at(i));
            QCOMPARE(field(reloaded.get(), fields.at(i)), values.at(i));
        }
    }

    // A project file that cannot be written is reported; the project stays.
    void unwritableProjectFile()
    {
        Rig rig;
        TfoNewJob *wizard = rig.open(TfoNewJob::jkWeb, QStringLiteral("http://www.example.com/"));
        // The folder does not exist, so saving fails; the project is still added, and exactly one
        // message names the path.
        wizard->ProjectFile = rig.Downloads + QStringLiteral("no/such/folder/job.spf");
        wizard->CreateJob();
        QCOMPARE(rig.Scope->Projects->Count(), 1);
        QCOMPARE(rig.Scope.Windows->Messages.size(), 1);
        QVERIFY(rig.Scope.Windows->Messages.first().startsWith(wizard->ProjectFile));
    }

    void singleDownload()
    {
        Rig rig;
        // The query string stays part of the address; the download goes to the path typed into
        // DestinationBox rather than to a name taken from the URL.
        TfoNewJob *wizard = rig.open(TfoNewJob::jkDownload, QStringLiteral("http://www.example.com/f.zip?hold=1"));
        wizard->ui->DestinationBox->setText(rig.Downloads + QStringLiteral("mine.zip"));
        // Priority index 3 maps to stored priority 4, the same index-plus-one rule the project
        // rows show.
        wizard->ui->PriorityBox->setCurrentIndex(3);
        wizard->ui->AddLogin->setText(QStringLiteral("me"));
        wizard->ui->AddPassword->setText(QStringLiteral("pw"));
        wizard->ui->AddReferer->setText(QStringLiteral("http://ref.example/"));
        wizard->CreateJob();
        QCOMPARE(rig.Scope->Downloads->count(), 1);
        // The only download is looked up by its first serial, and its proxy is the current HTTP
        // proxy "Office".
        TPluginDownload *download = rig.Scope->Downloads->find(rig.Scope->Downloads->serials().first());
        QVERIFY(download);
        QCOMPARE(download->FileName.toString(), rig.Downloads + QStringLiteral("mine.zip"));
        QCOMPARE(download->Priority, quint8(4));
        QCOMPARE(download->GetValue(QStringLiteral("referer")), QStringLiteral("http://ref.example/"));
        QCOMPARE(download->GetValue(QStringLiteral("proxy")), QStringLiteral("Office"));
        QVERIFY(rig.Scope.Windows->Messages.isEmpty());
    }

    // No plug-in takes the address: a message naming it, and nothing else.
    void unservedDownload()
    {
        Rig rig;
        TfoNewJob *wizard = rig.open(TfoNewJob::jkDownload, QStringLiteral("gopher://example.com/f"));
        // The address is typed into UrlEdit as well, so CreateJob finds it there whatever
        // QuickStart did with the constructor's URL.
        wizard->ui->UrlEdit->setText(QStringLiteral("gopher://example.com/f"));
        wizard->CreateJob();
        QCOMPARE(rig.Scope->Downloads->count(), 0);
        QCOMPARE(rig.Scope->Projects->Count(), 0);
        QCOMPARE(rig.Scope.Windows->Messages.size(), 1);
        QVERIFY(rig.Scope.Windows->Messages.first().contains(QStringLiteral("gopher://example.com/f")));
    }

private:
    // True only when the file opens for writing, which empties any old contents, and every byte is
    // written.
    static bool writeText(const QString &fileName, const QByteArray &text)
    {
        QFile file(fileName);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(TestNewJobCreate)
#include "tst_newjobcreate.moc"
