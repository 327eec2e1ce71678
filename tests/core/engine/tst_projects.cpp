#include "common/controllerscope.h"
#include "core/engine/history.h"
#include "core/engine/project.h"
#include "core/engine/projects.h"
#include "core/engine/projectservices.h"
#include "core/engine/startpoint.h"
#include "base/filesafety.h"
#include "core/options.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Writes a project file of that kind saving into savePath; "Http" and
// other types are written as a web project whose type is then changed.
QString writeProject(const QString &file, const QString &type, const QString &savePath, bool withStartPoint = false)
{
    std::unique_ptr<TSProject> project = TSProject::Create(type);
    if (!project)
        project = TSProject::Create(QStringLiteral("Web"));
    project->Name = QFileInfo(file).baseName();
    project->SavePath = savePath;
    if (withStartPoint) {
        TStartPoint *point = project->StartPoints->AddWeb();
        point->Address = QStringLiteral("http://127.0.0.1/");
        point->Status = 1;  // not queued yet: work left
    }
    // The project is saved first and then read back as plain XML only to set the Type attribute.
    // An empty return signals any failure, which callers check with QVERIFY.
    if (!project->SaveToFile(file))
        return QString();
    XmlDocument doc;
    if (!doc.loadFromFile(file))
        return QString();
    doc.root()->setAttribute(QStringLiteral("Type"), type);
    return doc.saveToFile(file) ? file : QString();
}

void writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Keeps document order, so the comparisons below check the order of the index as well as its
// contents.
QStringList indexFiles(const XmlElement &index)
{
    QStringList files;
    for (const XmlElement *e : index.children(QStringLiteral("Project")))
        files.append(e->attribute(QStringLiteral("File")));
    return files;
}

} // namespace

class TestProjects : public QObject
{
    Q_OBJECT

private slots:
    void indexKeepsUnreadableEntriesAndDropsMissingOnes()
    {
        ControllerScope s;
        // Logging must be on, or s.log() would hold none of the "Project not opened" lines counted
        // further down.
        s->Options->SetBool(optUseLog, true);
        QList<TSProject *> announced;
        s->OnProjectAdded = [&](TSucker *, TSProject *p) { announced.append(p); };
        const QString dir = s.Folder.path();
        const QString good = writeProject(dir + QStringLiteral("/good.spf"), QStringLiteral("Ftp"), dir);
        const QString other = writeProject(dir + QStringLiteral("/other.spf"), QStringLiteral("Http"), dir);
        const QString broken = dir + QStringLiteral("/broken.spf");
        writeBytes(broken, "<Project Type=\"Web\"><Name>cut off");
        const QString missing = dir + QStringLiteral("/deleted.spf");
        QVERIFY(!good.isEmpty() && !other.isEmpty());

        XmlElement stored(QStringLiteral("Projects"));
        // Stored order is broken, missing, good, other. The saved index checked below lists the
        // project that opened first and then the two unreadable files in their stored order, while
        // the missing one is gone.
        for (const QString &file : {broken, missing, good, other})
            stored.addChild(QStringLiteral("Project"))->setAttribute(QStringLiteral("File"), file);
        // The index is read first and the files are opened by LoadAll; the counts are checked only
        // after both steps.
        s->Projects->LoadFromXml(&stored);
        s->Projects->LoadAll();

        QCOMPARE(s->Projects->Count(), 1);
        QCOMPARE(s->Projects->GetItem(0)->File, good);
        QCOMPARE(s->Projects->GetItem(0)->TypeName(), QStringLiteral("Ftp"));
        // OnProjectAdded fires once, for the one project that opened, and never for the refused
        // ones.
        QCOMPARE(announced, QList<TSProject *>{s->Projects->GetItem(0)});
        // One box names every file that did not open, each with its reason;
        // one log line for each.
        QCOMPARE(s.Windows->Messages.size(), 1);
        const QString said = s.Windows->Messages.first();
        QVERIFY2(said.contains(broken + QStringLiteral(": ")), qPrintable(said));
        QVERIFY2(said.contains(other + QStringLiteral(": the project type \"Http\" is unknown")), qPrintable(said));
        QVERIFY(!said.contains(missing));
        const QString log = s.log();
        QCOMPARE(log.count(QStringLiteral("Project not opened: ") + broken), 1);
        QCOMPARE(log.count(QStringLiteral("Project not opened: ") + other), 1);
        QVERIFY(!log.contains(missing));

        XmlElement index;
        s->Projects->SaveToXml(&index, false);
        QCOMPARE(index.name(), QStringLiteral("Projects"));
        QCOMPARE(indexFiles(index), (QStringList{good, broken, other}));
        // Each saved entry holds its File attribute and nothing else, so no state of the unopened
        // files is written.
        for (const XmlElement *e : index.children())
            QCOMPARE(e->attributes().size(), 1);
    }

    void loadProjectReportsEveryRefusal_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("message");

        // An empty content column means writeProject builds a real file of the given type;
        // otherwise the raw bytes are written as the file.
        QTest::newRow("web project") << QByteArray() << "Web" << true << false;
        QTest::newRow("news project") << QByteArray() << "Nntp" << true << false;
        QTest::newRow("not a project type") << QByteArray() << "Http" << false << true;
        // Well-formed XML with a known type, yet the loader refuses it, so a file that parses is
        // not enough.
        QTest::newRow("project that does not read") << QByteArray("<Project Type=\"Web\"><Name>x</Name></Project>")
                                                    << QString() << false << true;
        QTest::newRow("not XML") << QByteArray("this is no project") << QString() << false << true;
        QTest::newRow("no type") << QByteArray("<Project><Name>x</Name></Project>") << QString() << false << true;
    }

    void loadProjectReportsEveryRefusal()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, type);
        QFETCH(bool, loaded);
        QFETCH(bool, message);

        ControllerScope s;
        int announced = 0;
        s->OnProjectAdded = [&](TSucker *, TSProject *) { ++announced; };
        const QString file = s.Folder.filePath(QStringLiteral("job.spf"));
        if (content.isEmpty())
            QVERIFY(!writeProject(file, type, s.Folder.path()).isEmpty());
        else
            writeBytes(file, content);
        QStringList captions;
        int lastDone = -1;
        int lastTotal = -1;
        // ProjectServices() is shared by everything in the process. A copy is kept and put back
        // right after the call, so the progress hook set here cannot reach later tests.
        const TProjectServices saved = ProjectServices();
        // Records each distinct caption once, plus the last done/total pair. That lets the test
        // see a single progress window, named after the file and counted as 1 of 1, both for files
        // that load and for files that are refused.
        ProjectServices().SaveProgress = [&](const QString &caption, int done, int total) {
            if (!captions.contains(caption))
                captions.append(caption);
            lastDone = done;
            lastTotal = total;
        };

        TSProject *project = s->Projects->LoadProject(file);
        ProjectServices() = saved;

        QCOMPARE(project != nullptr, loaded);
        QCOMPARE(s->Projects->Count(), loaded ? 1 : 0);
        QCOMPARE(announced, loaded ? 1 : 0);
        QCOMPARE(captions, QStringList{QStringLiteral("job.spf - 1/1")});
        QVERIFY(lastTotal > 0);
        QCOMPARE(lastDone, lastTotal);  // the window is closed again
        if (loaded)
            QCOMPARE(project->File, file);
        QCOMPARE(s.Windows->Messages.size(), message ? 1 : 0);
        if (message)
            QVERIFY(s.Windows->Messages.first().startsWith(QStringLiteral("Unable to load project ") + file + QStringLiteral(": ")));
    }

    // Opened from a window or handed over: the file is read and checked
    // before the user is asked how to go on with it, and only a project is
    // asked about.
    void reopenAsksOnlyAboutProjects_data() { loadProjectReportsEveryRefusal_data(); }
    void reopenAsksOnlyAboutProjects()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, type);
        QFETCH(bool, loaded);
        QFETCH(bool, message);

        ControllerScope s;
        const QString file = s.Folder.filePath(QStringLiteral("job.spf"));
        if (content.isEmpty())
            QVERIFY(!writeProject(file, type, s.Folder.path(), true).isEmpty());
        else
            writeBytes(file, content);
        // Fields are in the order accepted, re-queue mode, auto start, the same order the reopen
        // test fills them.
        s.Windows->Choice = TReopenChoice{true, 0, false};

        TSProject *project = s->Projects->Reopen(file, true);
        QCOMPARE(project != nullptr, loaded);
        // Each question asked to the user adds one entry. A file that fails to read never gets
        // that far, so the count shows whether the question came before or after the checks.
        QCOMPARE(s.Windows->ReopenWarnings.size(), loaded ? 1 : 0);
        QCOMPARE(s.Windows->Messages.size(), message ? 1 : 0);
    }

    // A project's downloads are made only once the user said how it goes
    // on: a cancelled question leaves nothing behind.
    void reopenMakesDownloadsOnlyOnOk_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("cancelled") << false;
        QTest::newRow("accepted") << true;
    }
    void reopenMakesDownloadsOnlyOnOk()
    {
        QFETCH(bool, accepted);
        ControllerScope s;
        const QString file = writeProject(s.Folder.filePath(QStringLiteral("job.spf")), QStringLiteral("Web"),
                                          s.Folder.path(), true);
        QVERIFY(!file.isEmpty());
        XmlDocument doc;
        QVERIFY(doc.loadFromFile(file));
        // One Download element is added to the saved file, so an accepted reopen should raise
        // OnDownloadAdd exactly once.
        doc.root()->child(QStringLiteral("Downloads"))->addChild(QStringLiteral("Download"))->setAttribute(
            QStringLiteral("Url"), QStringLiteral("http://127.0.0.1/part.zip"));
        QVERIFY(doc.saveToFile(file));
        QStringList added;
        s->OnDownloadAdd = [&](TSucker *, TPluginDownload *) { added.append(QStringLiteral("download")); };
        // A false first field stands for the user cancelling the question.
        s.Windows->Choice = TReopenChoice{accepted, 0, false};

        s->Projects->Reopen(file, false);
        QCOMPARE(s.Windows->ReopenWarnings.size(), 1);
        QCOMPARE(added.size(), accepted ? 1 : 0);
        QCOMPARE(s->Projects->Count(), accepted ? 1 : 0);
    }

    void saveWritesProjectFilesOnlyWhenAsked()
    {
        ControllerScope s;
        TSProject *web = s->Projects->AddWeb();
        TSProject *ftp = s->Projects->AddFtp();
        TSProject *news = s->Projects->AddNntp();
        QCOMPARE(s->Projects->Count(), 3);
        QCOMPARE(news->TypeName(), QStringLiteral("Nntp"));
        // A project's own history is neither trimmed nor announced.
        QVERIFY(!web->History->Limited);
        QVERIFY(!web->History->Notify);
        web->File = s.Folder.filePath(QStringLiteral("web.spf"));
        ftp->File = s.Folder.filePath(QStringLiteral("ftp.spf"));
        news->File = s.Folder.filePath(QStringLiteral("news.spf"));

        XmlElement index;
        s->Projects->SaveToXml(&index, false);
        QCOMPARE(indexFiles(index), (QStringList{web->File, ftp->File, news->File}));
        QVERIFY(!QFile::exists(web->File));

        XmlElement again;
        s->Projects->SaveToXml(&again, true);
        for (const TSProject *p : {web, ftp, news})
            QVERIFY(QFile::exists(p->File));
    }

    void removeTakesEveryProjectWithTheId()
    {
        // A bare list with no controller scope is enough for adding and removing.
        TSProjects list;
        TSProject *a = list.AddWeb();
        TSProject *b = list.AddFtp();
        TSProject *c = list.AddWeb();
        // Two projects now share an id, so a Remove that stopped at the first match would leave b
        // behind.
        b->Id = a->Id;
        // The test owns a and b, the two that Remove takes out, and frees them when the scope
        // ends; only c stays listed.
        std::unique_ptr<TSProject> keepA(a), keepB(b);
        list.Remove(a->Id);
        QCOMPARE(list.Count(), 1);
        QCOMPARE(list.GetItem(0), c);
    }

    // Paths are resolved against this layout: dl/site and elsewhere are real folders, dl/out and
    // dl/site/away link to elsewhere, and into links to dl/site. Whether a path exists does not
    // matter, only where its existing part resolves to.
    void liesInside_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inside");
        QTest::newRow("the folder") << "dl" << true;
        QTest::newRow("below, not made yet") << "dl/site/new" << true;
        // The dot-dot parts cancel site and dl, leaving elsewhere, which is outside.
        QTest::newRow("climbing out") << "dl/site/../../elsewhere" << false;
        // dl2 starts with the same letters as dl, so a plain string-prefix test would wrongly say
        // inside.
        QTest::newRow("sibling with the same start") << "dl2/site" << false;
        QTest::newRow("link out of the folder") << "dl/out/site" << false;
        QTest::newRow("link out, lower down") << "dl/site/away/page.html" << false;
        QTest::newRow("link into the folder") << "into/site" << true;
        QTest::newRow("the last name a link out") << "dl/site/away" << false;
        QTest::newRow("empty") << "" << false;
    }

    void liesInside()
    {
        QFETCH(QString, path);
        QFETCH(bool, inside);
        QTemporaryDir tmp;
        QDir root(tmp.path());
        QVERIFY(root.mkpath(QStringLiteral("dl/site")));
        QVERIFY(root.mkpath(QStringLiteral("elsewhere")));
        QVERIFY(QFile::link(tmp.filePath(QStringLiteral("elsewhere")), tmp.filePath(QStringLiteral("dl/out"))));
        QVERIFY(QFile::link(tmp.filePath(QStringLiteral("dl/site")), tmp.filePath(QStringLiteral("into"))));
        QVERIFY(QFile::link(tmp.filePath(QStringLiteral("elsewhere")), tmp.filePath(QStringLiteral("dl/site/away"))));
        // An empty path stays empty instead of becoming the temp folder itself, so the last row
        // tests empty input.
        const QString full = path.isEmpty() ? QString() : tmp.filePath(path);
        QCOMPARE(FileSafety::liesInside(full, tmp.filePath(QStringLiteral("dl"))), inside);
        // The folder resolved once answers the same.
        const QString folder = FileSafety::resolvedFolder(tmp.filePath(QStringLiteral("dl")));
        QCOMPARE(FileSafety::liesInsideResolved(full, folder), inside);
        // So does the check that trusts folders it found inside, asked
        // first about a name beside the path, whose folder it then trusts.
        FileSafety::InsideCheck check;
        QCOMPARE(check.liesInside(full, folder), inside);
        if (!full.isEmpty())
            QVERIFY(check.liesInside(tmp.filePath(QStringLiteral("dl/site/beside.html")), folder));
        QCOMPARE(check.liesInside(full, folder), inside);
        if (!full.isEmpty())
            check.liesInside(QFileInfo(full).path() + QStringLiteral("/beside.html"), folder);
        QCOMPARE(check.liesInside(full, folder), inside);
    }

    void cleanAbsolute_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");   // "~" stands for the current folder
        QTest::newRow("clean") << "/a/b.html" << "/a/b.html";
        QTest::newRow("root") << "/" << "/";
        QTest::newRow("double slash") << "/a//b" << "/a/b";
        QTest::newRow("dot") << "/a/./b" << "/a/b";
        QTest::newRow("dot dot") << "/a/x/../b" << "/a/b";
        QTest::newRow("ends in dot dot") << "/a/b/.." << "/a";
        QTest::newRow("ends in dot") << "/a/b/." << "/a/b";
        QTest::newRow("final slash") << "/a/b/" << "/a/b";
        QTest::newRow("dots in a name") << "/a/..b/c..d" << "/a/..b/c..d";
        // A relative path is made absolute against the current folder before cleaning, so x/../y
        // gives the current folder followed by /y.
        QTest::newRow("relative") << "x/../y" << "~/y";
    }

    void cleanAbsolute()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The current folder is only known at run time, so "~" is replaced here and not in the
        // data rows.
        expected.replace(QLatin1Char('~'), QDir::currentPath());
        QCOMPARE(FileSafety::cleanAbsolute(path), expected);
    }

    void reopen_data()
    {
        QTest::addColumn<bool>("fromOutside");
        QTest::addColumn<bool>("saveInside");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("requeue");
        QTest::addColumn<bool>("autoStart");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<int>("status");   // -1: not loaded

        // First row: a file handed in from outside that saves outside the download folder gets a
        // warning naming its save path. Accepted with auto start, it ends psWaiting with Requeue
        // 0.
        QTest::newRow("outside, saving elsewhere") << true << false << true << 1 << true << true << int(psWaiting);
        QTest::newRow("outside, saving in the download folder") << true << true << true << 2 << false << false << int(psPaused);
        QTest::newRow("from the program") << false << false << true << 1 << true << false << int(psWaiting);
        QTest::newRow("cancelled") << true << false << false << 1 << true << true << -1;
        // Not started, so the re-queue mode is kept: 0 here, and the project stays paused.
        QTest::newRow("terminate with work left") << false << true << true << 0 << false << false << int(psPaused);
    }

    void reopen()
    {
        QFETCH(bool, fromOutside);
        QFETCH(bool, saveInside);
        QFETCH(bool, accepted);
        QFETCH(int, requeue);
        QFETCH(bool, autoStart);
        QFETCH(bool, warned);
        QFETCH(int, status);

        ControllerScope s;
        const QString downloads = s.Folder.filePath(QStringLiteral("downloads"));
        QVERIFY(QDir().mkpath(downloads));
        // With this folder as the download folder, a save path of downloads/site lies inside it,
        // so such a project is asked about with no warning text.
        s->Options->SetStr(optDownloadDir, downloads + QLatin1Char('/'));
        const QString savePath = saveInside ? downloads + QStringLiteral("/site") : s.Folder.filePath(QStringLiteral("site"));
        const QString file = writeProject(s.Folder.filePath(QStringLiteral("job.spf")), QStringLiteral("Web"), savePath, true);
        QVERIFY(!file.isEmpty());
        // requeue is narrowed to quint8 to fit the choice's field.
        s.Windows->Choice = TReopenChoice{accepted, quint8(requeue), autoStart};

        TSProject *project = s->Projects->Reopen(file, fromOutside);
        QCOMPARE(s.Windows->ReopenWarnings.size(), 1);
        // An empty entry means the question was asked without any warning text.
        QCOMPARE(!s.Windows->ReopenWarnings.first().isEmpty(), warned);
        if (warned)
            QVERIFY(s.Windows->ReopenWarnings.first().contains(savePath));
        if (status < 0) {
            QVERIFY(!project);
            QCOMPARE(s->Projects->Count(), 0);
            return;
        }
        QVERIFY(project);
        // A project that is to run is scheduled at once, which uses its
        // re-queue mode up.
        QCOMPARE(int(project->Requeue), status == psWaiting ? 0 : requeue);
        QCOMPARE(int(project->Status), status);

        // The same file again: nothing is asked and nothing opens.
        QVERIFY(!s->Projects->Reopen(file, fromOutside));
        QCOMPARE(s.Windows->ReopenWarnings.size(), 1);
        QCOMPARE(s->Projects->Count(), 1);
    }

    // "Terminate Capture" with nothing left completes the project, which
    // leaves the list, whatever status its file holds.
    void terminateWithNothingLeftCompletes_data()
    {
        QTest::addColumn<int>("stored");
        QTest::newRow("waiting") << int(psWaiting);
        QTest::newRow("completed") << int(psCompleted);
    }
    void terminateWithNothingLeftCompletes()
    {
        QFETCH(int, stored);
        ControllerScope s;
        const QString file = writeProject(s.Folder.filePath(QStringLiteral("done.spf")), QStringLiteral("Web"),
                                          s.Folder.path());
        XmlDocument doc;
        QVERIFY(doc.loadFromFile(file));
        // The Status element of the saved file is overwritten with the stored number for this row.
        doc.root()->setChildValue(QStringLiteral("Status"), QString::number(stored));
        QVERIFY(doc.saveToFile(file));
        // A default choice is given; the project must complete whatever that choice holds.
        s.Windows->Choice = TReopenChoice();
        TSProject *project = s->Projects->Reopen(file, false);
        QVERIFY(project);
        QCOMPARE(int(project->Status), int(psCompleted));
        // Reopen still returns the project, yet the list is empty because a completed project
        // leaves it.
        QCOMPARE(s->Projects->Count(), 0);
    }
};

// Builds a main that runs every private slot. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_MAIN(TestProjects)
#include "tst_projects.moc"
