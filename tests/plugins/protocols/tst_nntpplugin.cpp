/*
 * Drives the news protocol plug-in end to end against a local NntpTestServer. Each test builds
 * downloads through TNntpProtocol, gives them values, starts or queues them, and waits until a
 * RecordingNotifier has seen dsDone or dsFailed. FakeCore plays the host: it holds the news
 * servers' XML section and the plug-in's options. initTestCase must run first, since it starts the
 * server, writes the hosts and loads the options. Tests that change the hosts or MaxDownloads set
 * them back at their end, because later tests share m_plugin and m_core. Results are checked
 * through the notifier's recorded statuses, values and log, and through the files left in
 * temporary folders.
 */
#include "common/fakesivanocore.h"
#include "common/nntptestserver.h"
#include "common/testfiles.h"
#include "common/testsupport.h"
#include "plugins/protocols/nntp/download.h"
#include "plugins/protocols/nntp/grouplist.h"
#include "plugins/protocols/nntp/protocol.h"

#include "contract/notifier.h"
#include "contract/sivanocore.h"
#include "base/utils.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamWriter>

#include <memory>
#include "testpaths.h"

namespace {

// The test host with the news servers' section, which the plug-in reads and
// may update.
class FakeCore : public FakeSivanoCore
{
public:
    // The XML that GetOptionXml hands back for NntpHosts; SetOptionXml overwrites it, so a test
    // can read exactly what the plug-in wrote back.
    QByteArray hosts;

    // Only the NntpHosts section has content; any other name gets an empty array, as if the host
    // had nothing stored under it.
    QByteArray GetOptionXml(const TShortText &Name) override
    {
        return Name.toString() == QLatin1String("NntpHosts") ? hosts : QByteArray();
    }
    void SetOptionXml(const TShortText &Name, const QByteArray &Xml) override
    {
        // Writes to any other section are dropped, so the news servers' section is the only one
        // the plug-in can change.
        if (Name.toString() == QLatin1String("NntpHosts"))
            hosts = Xml;
    }
    // Plug-in options sit under the DownNntp/ prefix in the inherited options map, so
    // setPlug("MaxRetry", "1") stores "DownNntp/MaxRetry".
    void setPlug(const QString &name, const QString &value) { options.insert(QStringLiteral("DownNntp/") + name, value); }
};

// Records what a download reports; "newsmessage" also records the values
// that had to be set on the download before it.
class RecordingNotifier : public TNotifier
{
public:
    QStringList log;
    // Every OnSetValue call in order, repeats kept; the headers test relies on this order to see
    // minid arrive before any message.
    QList<QPair<QString, QString>> values;
    QStringList messages;        // "index|subject|author|id|date|size|linecount|reference"
    // Every status reported, in order; last() and ended() look only at the final one.
    QList<quint8> statuses;
    QByteArray content;
    bool completed = false;
    qint64 size = -1;
    // When set, points at a caller's pointer that the destructor clears, so a test can watch for
    // the moment the download deletes its notifier.
    RecordingNotifier **alive = nullptr;

    ~RecordingNotifier() override
    {
        if (alive)
            *alive = nullptr;
    }
    void OnDate(TDateTime) override {}
    void OnSize(qint64 Size) override { size = Size; }
    void OnProgress(qint64, qint64) override {}
    void OnData(qint64) override {}
    // Keeps the data handed over at the end: the article for a download kept in memory, the
    // message text for a saved part.
    void OnComplete(const QByteArray &Data) override
    {
        completed = true;
        content = Data;
    }
    void OnStatus(quint8 Status) override { statuses.append(Status); }
    void OnSetValue(const TShortText &Name, const TShortText &Value) override
    {
        values.append({Name.toString(), Value.toString()});
        if (Name.toString() == QLatin1String("newsmessage")) {
            // Field 0 is the value sent with newsmessage; fields 1 to 8 are read back through Job
            // in the loop's order. Field 8 is therefore the download's index value as it stood
            // when the message was reported, nine fields in all.
            QStringList fields{Value.toString()};
            for (const char *name : {"subject", "author", "id", "date", "size", "linecount", "reference", "index"})
                fields << Job->GetValue(QLatin1String(name));
            messages << fields.join(QLatin1Char('|'));
        }
    }
    void OnLog(const TShortText &Text) override { log << Text.toString(); }

    // Returns 255 before any status has arrived; ended() compares the result only with dsDone and
    // dsFailed.
    quint8 last() const { return statuses.isEmpty() ? 255 : statuses.last(); }
    bool ended() const { return last() == dsDone || last() == dsFailed; }
    QString value(const QString &name) const
    {
        for (const auto &v : values) {
            if (v.first == name)
                return v.second;
        }
        return QStringLiteral("<none>");
    }
};

} // namespace

// Qt Test runs the private slots in declaration order on this one object, so its fields carry
// state from each test to the next.
class TestNntpPlugin : public QObject
{
    Q_OBJECT

private:
    // The program folder whose Spool subfolder the group-list tests read their files from.
    TempProgramFolder m_home;
    NntpTestServer m_server;
    FakeCore m_core;
    // Made in initTestCase and deleted in cleanupTestCase.
    TNntpProtocol *m_plugin = nullptr;

    // Builds a section with two servers. "Other" must survive whenever the plug-in rewrites the
    // section, and "Test" points at the local port. extra is inserted as raw attributes after
    // File, as the login test does with User and Pass. An empty file gives File="", which leaves
    // the plug-in to choose a name.
    void setHosts(quint16 port, const QString &extra = {}, const QString &file = QStringLiteral("test.grp"))
    {
        m_core.hosts = QStringLiteral("<NntpHosts MaxId=\"2\"><Host Name=\"Other\" Address=\"192.0.2.1\" Port=\"119\"/>"
                                      "<Host Name=\"Test\" Address=\"127.0.0.1\" Port=\"%1\" File=\"%2\" %3/></NntpHosts>")
                           .arg(port)
                           .arg(file, extra)
                           .toUtf8();
    }

    // Starts a download of url with these values and follows it to its end.
    TPluginDownload *run(const QString &url, const QStringList &values, RecordingNotifier **notifier,
                         const QString &savePath = {}, bool inMemory = false)
    {
        // The new download does nothing until dcStart below.
        TPluginDownload *download = m_plugin->CreateDownload(url);
        auto *n = new RecordingNotifier;
        download->SetNotifier(n);
        download->KeepInMemory = inMemory ? 1 : 0;
        if (!savePath.isEmpty())
            download->SetSavePath(savePath);
        for (const QString &v : values)
            download->SetValue(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
        download->SetStatus(dcStart);
        *notifier = n;
        // QTRY_VERIFY_WITH_TIMEOUT returns from its function on failure, and a bare return does
        // not compile in run, which returns a pointer; the lambda gives the macro a void function.
        // A timeout marks the test failed, and run still returns the download.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(n->ended(), 30000); }();
        return download;
    }

    QByteArray fileContent(const QString &path)
    {
        QFile f(path);
        // Empty when the file cannot be opened, so a missing file never matches non-empty expected
        // content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        // The server must be listening before setHosts reads its port.
        QVERIFY(m_server.start());
        setHosts(m_server.port());
        m_core.options.insert(QStringLiteral("ErrorWait"), QStringLiteral("0"));
        // With MaxRetry at 1, a download that keeps failing makes two attempts, which the
        // dropped-connection case expects to find in its log.
        m_core.setPlug(QStringLiteral("MaxRetry"), QStringLiteral("1"));
        m_core.setPlug(QStringLiteral("TimeOut"), QStringLiteral("10000"));
        m_plugin = new TNntpProtocol(&m_core);
        // Options are read once here; the queue test calls OptionsChanged after changing one.
        m_plugin->LoadOptions();
    }

    void cleanupTestCase()
    {
        delete m_plugin;
    }

    void libraryRecognisesItsHost()
    {
        // Loads the built module from the plug-in folder and resolves its exported CreateClass
        // entry point, which takes the host core and a version number.
        QLibrary library(QStringLiteral(SIVANO_PLUGIN_DIR "/nntp.so"));
        QVERIFY2(library.load(), qPrintable(library.errorString()));
        using Create = TPluginCore *(*)(TSivanoCore *, double);
        auto create = reinterpret_cast<Create>(library.resolve("CreateClass"));
        QVERIFY(create);
        // CreateClass returns nothing for a core that answers as another program, or for version
        // 2.0. With a matching core and version 1.0 it returns the same object on every call.
        FakeCore stranger;
        stranger.versionAnswer = TSUtils::Scramble(QStringLiteral("Someone else"));
        QCOMPARE(create(&stranger, 1.0), nullptr);
        FakeCore core;
        QCOMPARE(create(&core, 2.0), nullptr);
        TPluginCore *plugin = create(&core, 1.0);
        QVERIFY(plugin);
        QCOMPARE(create(&core, 1.0), plugin);
        // That object is a protocol plug-in with exactly one scheme, news.
        QCOMPARE(plugin->Kind, quint8(pkProtocol));
        auto *protocol = static_cast<TPluginProtocol *>(plugin);
        QCOMPARE(protocol->EntryCount, 1);
        QCOMPARE(protocol->GetProtocol(0), QStringLiteral("news"));
        delete plugin;
    }

    void listRefreshAndUpdate()
    {
        RecordingNotifier *n = nullptr;
        // list_refresh fetches the server's whole group list and writes it to the host's file
        // under Spool, nine groups here.
        TPluginDownload *d = run(QStringLiteral("news://Test"), {QStringLiteral("action=list_refresh")}, &n);
        QCOMPARE(n->last(), quint8(dsDone));
        QCOMPARE(n->value(QStringLiteral("groupscount")), QStringLiteral("9"));
        const QString file = QDir(m_home.path()).filePath(QStringLiteral("Spool/test.grp"));
        QList<NntpGroupEntry> groups = NntpGroupList::read(file);
        QCOMPARE(groups.size(), 9);
        QCOMPARE(groups[0].name, QByteArray("alt.test"));
        QCOMPARE(groups[0].posts, 50);
        d->Free();

        // The server is found regardless of case: "test" matches the "Test" entry.
        d = run(QStringLiteral("news://test"), {QStringLiteral("action=list_update")}, &n);
        QCOMPARE(n->last(), quint8(dsDone));
        // list_update reports only the one new group and appends it, so the file grows from 9 to
        // 10 entries with the new group last.
        QCOMPARE(n->value(QStringLiteral("groupscount")), QStringLiteral("1"));
        groups = NntpGroupList::read(file);
        QCOMPARE(groups.size(), 10);
        QCOMPARE(groups.last().name, QByteArray("alt.announced"));
        d->Free();
    }

    void listFileNamedWhenMissing()
    {
        // File is empty here, so the plug-in has to name the list file itself, after the server.
        setHosts(m_server.port(), {}, {});
        RecordingNotifier *n = nullptr;
        TPluginDownload *d = run(QStringLiteral("news://Test"), {QStringLiteral("action=list_refresh")}, &n);
        QCOMPARE(n->last(), quint8(dsDone));
        // The server entry remembers the file so that the readers find it.
        QVERIFY(m_core.hosts.contains("File=\"Test.grp\""));
        // Rewriting the section keeps the other server's entry.
        QVERIFY(m_core.hosts.contains("Name=\"Other\""));
        QVERIFY(QFile::exists(QDir(m_home.path()).filePath(QStringLiteral("Spool/Test.grp"))));
        d->Free();
        // Puts back File="test.grp", which the later tests expect.
        setHosts(m_server.port());
    }

    void headers_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        // alt.test holds articles 100 to 149; "first" is the index of the first message reported
        // and "count" how many are reported.
        QTest::newRow("all") << QStringList() << 100 << 50;
        QTest::newRow("startat") << QStringList{QStringLiteral("startat=140")} << 140 << 10;
        // lastheaders=5 keeps only the last five, 145 to 149, even though startat=101 asks for
        // more.
        QTest::newRow("startat with limit") << QStringList{QStringLiteral("startat=101"), QStringLiteral("lastheaders=5")} << 145 << 5;
        // The limit alone would start at 140, but startat is later, so only 148 and 149 come.
        QTest::newRow("limit above startat") << QStringList{QStringLiteral("startat=148"), QStringLiteral("lastheaders=10")} << 148 << 2;
        // levelin names the last header already held, so the listing starts after it: 147, 148 and
        // 149.
        QTest::newRow("project's last header") << QStringList{QStringLiteral("levelin=146")} << 147 << 3;
        // startat past the last article gives no message; first is unused.
        QTest::newRow("nothing new") << QStringList{QStringLiteral("startat=150")} << 0 << 0;
        // A startat below the group's first article starts at 100 and lists all 50.
        QTest::newRow("below the group") << QStringList{QStringLiteral("startat=1")} << 100 << 50;
    }
    void headers()
    {
        QFETCH(QStringList, values);
        QFETCH(int, first);
        QFETCH(int, count);
        RecordingNotifier *n = nullptr;
        TPluginDownload *d = run(QStringLiteral("news://Test/alt.test/"), values, &n, {}, true);
        QCOMPARE(n->last(), quint8(dsDone));
        QCOMPARE(n->messages.size(), count);
        // minid is the group's first article whatever window is asked for.
        QCOMPARE(n->value(QStringLiteral("minid")), QStringLiteral("100"));
        // With messages, maxid is the group's last article, 149. With none it is one below
        // startat: 150 - 1 = 149 for "nothing new", the only row with count 0 and one whose first
        // entry is startat.
        QCOMPARE(n->value(QStringLiteral("maxid")), count ? QStringLiteral("149") : QString::number(values.first().section('=', 1).toInt() - 1));
        // The header listing ends with OnComplete even when it found nothing.
        QVERIFY(n->completed);
        if (count) {
            // The fields follow the layout built in OnSetValue: newsmessage value, subject,
            // author, id, date, size, linecount, reference and index.
            const QStringList f = n->messages.first().split(QLatin1Char('|'));
            QCOMPARE(f[0], QString::number(first));
            QCOMPARE(f[1], QStringLiteral("Message number %1").arg(first));
            QCOMPARE(f[2], QStringLiteral("Tester <tester@example.com>"));
            QCOMPARE(f[3], QStringLiteral("<%1.alt.test@test.invalid>").arg(first));
            // Both dates are compared in UTC, so the zone the date was written in does not matter.
            QCOMPARE(QDateTime::fromString(f[4], Qt::ISODate).toUTC(), QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC));
            QVERIFY(f[5].toInt() > 0);
            QCOMPARE(f[6], QStringLiteral("3"));
            // The index read back from the download equals the index sent with newsmessage.
            QCOMPARE(f[8], f[0]);
            // Messages come in ascending order and end at the group's last article.
            QCOMPARE(n->messages.last().section(QLatin1Char('|'), 0, 0), QStringLiteral("149"));
            // minid comes first, so a window can purge before it adds.
            QCOMPARE(n->values.first().first, QStringLiteral("minid"));
        }
        d->Free();
    }

    void headersResumeAfterDrop()
    {
        // The first overview breaks off after ten headers; the second attempt
        // goes on from the eleventh, so every header comes exactly once.
        RecordingNotifier *n = nullptr;
        TPluginDownload *d = run(QStringLiteral("news://Test/alt.shaky/"), {}, &n);
        QCOMPARE(n->last(), quint8(dsDone));
        // One "trying again (1)" entry shows a single retry after the drop.
        QVERIFY(n->log.join(QLatin1Char('\n')).contains(QLatin1String("trying again (1)")));
        QStringList indexes;
        // Only the indexes are kept; comparing them with 1 to 30 fails on any gap, repeat or
        // change of order.
        for (const QString &m : std::as_const(n->messages))
            indexes << m.section(QLatin1Char('|'), 0, 0);
        QStringList expected;
        for (int i = 1; i <= 30; ++i)
            expected << QString::number(i);
        QCOMPARE(indexes, expected);
        QCOMPARE(n->value(QStringLiteral("maxid")), QStringLiteral("30"));
        d->Free();
    }

    void articleInMemory()
    {
        RecordingNotifier *n = nullptr;
        TPluginDownload *d = run(QStringLiteral("news://Test/alt.test/101"), {}, &n, {}, true);
        QCOMPARE(n->last(), quint8(dsDone));
        QVERIFY(n->completed);
        // The line that begins with a dot arrives with a single dot, and every line keeps its CRLF
        // ending.
        QCOMPARE(n->content, QByteArray("Line one of 101.\r\n.A line that starts with a dot\r\nLast line.\r\n"));
        // Subject and author from the article's headers are set on the download itself.
        QCOMPARE(d->GetValue(QStringLiteral("subject")), QStringLiteral("Message number 101"));
        QCOMPARE(d->GetValue(QStringLiteral("author")), QStringLiteral("Tester <tester@example.com>"));
        QVERIFY(n->size > 0);
        d->Free();

        // A binary article shows its file between //FILE= and //END.
        d = run(QStringLiteral("news://Test/alt.binaries.test/11"), {}, &n, {}, true);
        QCOMPARE(n->last(), quint8(dsDone));
        // originalFile gives the server's source bytes for a post's file.
        const QByteArray original = m_server.originalFile(QStringLiteral("hostile.bin"));
        // In memory the //FILE= line keeps the name exactly as the article gives it, ../ parts
        // included, followed by the decoded bytes.
        QVERIFY(n->content.contains("//FILE=../../hostile/../x.sh\r\n" + original + "\r\n//END\r\n"));
        d->Free();
    }

    // Downloads the parts of a post as the news explorer queues them: the
    // articles are parts 1, 2... of that many, unless parts says which.
    void downloadPost(const QString &name, const QList<int> &articles, const QString &folder,
                      QList<RecordingNotifier *> *notifiers, QList<TPluginDownload *> *downloads,
                      const QList<int> &parts = {}, int partsCount = 0)
    {
        // All parts are queued with dcQueue before a single ProcessQueue, so the plug-in chooses
        // their order and how many run at once.
        for (int i = 0; i < articles.size(); ++i) {
            TPluginDownload *d = m_plugin->CreateDownload(QStringLiteral("news://Test/alt.binaries.test/%1").arg(articles[i]));
            auto *n = new RecordingNotifier;
            d->SetNotifier(n);
            d->SetSavePath(folder);
            d->SetValue(QStringLiteral("name"), name);
            // With parts empty, article i becomes part i + 1; a partsCount of 0 means the number
            // of articles given.
            d->SetValue(QStringLiteral("part"), QString::number(parts.isEmpty() ? i + 1 : parts[i]));
            d->SetValue(QStringLiteral("partscount"), QString::number(partsCount > 0 ? partsCount : articles.size()));
            d->SetStatus(dcQueue);
            notifiers->append(n);
            downloads->append(d);
        }
        m_plugin->ProcessQueue();
        // Waits for every part, done or failed, not only for the one that joins the post.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(notifiers->cbegin(), notifiers->cend(), [](RecordingNotifier *n) { return n->ended(); }), 30000);
    }

    void multiPartPosts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("articles");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("damaged");
        // name is the value each part carries; file is what the joined post is called in the
        // folder.
        QTest::newRow("three-part yEnc") << "three \"three.bin\" yEnc" << QList<int>{1, 2, 3} << "three.bin" << false;
        QTest::newRow("uuencoded") << "uu post uu.bin" << QList<int>{4, 5} << "uu.bin" << false;
        // Kept apart under a name that says so, and failed.
        QTest::newRow("bad CRC") << "crc \"crc.bin\" yEnc" << QList<int>{9, 10} << "crc.bin.damaged" << true;
    }
    void multiPartPosts()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, articles);
        QFETCH(QString, file);
        QFETCH(bool, damaged);
        QTemporaryDir folder;
        QList<RecordingNotifier *> notifiers;
        QList<TPluginDownload *> downloads;
        downloadPost(name, articles, folder.path(), &notifiers, &downloads);
        QStringList log;
        int failed = 0;
        for (RecordingNotifier *n : notifiers) {
            log += n->log;
            // Failed parts are counted and skipped, since they have no content to check.
            if (n->last() == dsFailed) {
                ++failed;
                continue;
            }
            QCOMPARE(n->last(), quint8(dsDone));
            // Saved parts still hand their message text, not the file, to
            // the notifier, so a project can scan it.
            QVERIFY(n->completed);
            QVERIFY(!n->content.contains("//FILE="));
            // A yEnc part's text is only the server's posting line, with the encoded data left
            // out.
            if (name.contains(QLatin1String("yEnc")))
                QCOMPARE(n->content, QByteArray("Posted by the test server.\r\n\r\n"));
        }
        // The download that completes a damaged post fails.
        QCOMPARE(failed, damaged ? 1 : 0);
        const QString path = QDir(folder.path()).filePath(file);
        // section(".damaged", 0, 0) strips the suffix, so "crc.bin.damaged" gives "crc.bin". The
        // damaged file still holds the original bytes; only its CRC check failed.
        QCOMPARE(fileContent(path), m_server.originalFile(file.section(QStringLiteral(".damaged"), 0, 0)));
        // Hidden files are listed too, so any leftover part or temporary file fails the check; the
        // joined file must be the only entry.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{file});
        // The download that completed the post names the file.
        QVERIFY(std::any_of(downloads.cbegin(), downloads.cend(), [&](TPluginDownload *d) { return d->FileName.toString() == path; }));
        const QString text = log.join(QLatin1Char('\n'));
        QCOMPARE(text.contains(QLatin1String("is damaged")), damaged);
        if (damaged)
            QVERIFY(text.contains(QLatin1String("CRC mismatch")));
        for (TPluginDownload *d : downloads)
            d->Free();
    }

    // The program ended after a post was joined but before its list knew
    // the end of the last part, and in the middle of writing a part: that
    // part is fetched again. Once every part is done again nothing of the
    // post waits on disk, and the joined file is the only one.
    void partFetchedAgainAfterTheJoin()
    {
        QTemporaryDir folder;
        const QString name = QStringLiteral("three \"three.bin\" yEnc");
        QList<RecordingNotifier *> notifiers;
        QList<TPluginDownload *> downloads;
        // Only part 3 of 3 comes first; it cannot complete the post, so it stays waiting on disk.
        downloadPost(name, {3}, folder.path(), &notifiers, &downloads, {3}, 3);
        // The waiting part, and a part written under a temporary name that
        // the end of the program cut short.
        const QStringList waiting = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(waiting.size(), 1);
        // Builds a sibling name by dropping the last dot-suffix of the waiting file's name and
        // adding ".1.aB3xYz"; for a name a.b.c that gives a.b.1.aB3xYz.
        QVERIFY(writeFile(QDir(folder.path()).filePath(waiting.first().section(QLatin1Char('.'), 0, -2) + QStringLiteral(".1.aB3xYz")),
                          "cut short"));
        // Parts 1 and 2 complete the post; afterwards only three.bin remains, with the waiting
        // part and the cut-short file both gone.
        downloadPost(name, {1, 2}, folder.path(), &notifiers, &downloads, {1, 2}, 3);
        const QStringList joined{QStringLiteral("three.bin")};
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), joined);

        // Fetching part 3 once more must end done, with no second copy and the joined file
        // unchanged.
        downloadPost(name, {3}, folder.path(), &notifiers, &downloads, {3}, 3);
        QCOMPARE(notifiers.constLast()->last(), quint8(dsDone));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), joined);
        QCOMPARE(fileContent(QDir(folder.path()).filePath(joined.first())), m_server.originalFile(joined.first()));
        for (TPluginDownload *d : downloads)
            d->Free();
    }

    void missingPart()
    {
        QTemporaryDir folder;
        QList<RecordingNotifier *> notifiers;
        QList<TPluginDownload *> downloads;
        // Article 7 carries part 2, whose download fails, so the post is joined with a gap.
        downloadPost(QStringLiteral("gap \"gap.bin\" yEnc"), {6, 7, 8}, folder.path(), &notifiers, &downloads);
        // The missing part fails, and so does whichever download completes
        // the damaged post.
        QCOMPARE(notifiers[1]->last(), quint8(dsFailed));
        const QString damaged = QDir(folder.path()).filePath(QStringLiteral("gap.bin.damaged"));
        // Which download joins the post depends on the queue, so the test picks the one whose
        // FileName is the damaged file.
        for (int i = 0; i < downloads.size(); ++i) {
            if (downloads[i]->FileName.toString() == damaged)
                QCOMPARE(notifiers[i]->last(), quint8(dsFailed));
        }
        QStringList log;
        for (RecordingNotifier *n : notifiers)
            log += n->log;
        QVERIFY(log.join(QLatin1Char('\n')).contains(QLatin1String("part 2 missing")));
        // Only the damaged file remains, and it keeps the post's full size with the gap included.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"gap.bin.damaged"});
        const QByteArray data = fileContent(QDir(folder.path()).filePath(QStringLiteral("gap.bin.damaged")));
        const QByteArray original = m_server.originalFile(QStringLiteral("gap.bin"));
        QCOMPARE(data.size(), original.size());
        // Only bytes before 2000 and from 4000 on are compared; the missing part's range between
        // them is left unchecked.
        QCOMPARE(data.left(2000), original.left(2000));
        QCOMPARE(data.mid(4000), original.mid(4000));
        for (TPluginDownload *d : downloads)
            d->Free();
    }

    // Once the group's overview has shown that a part was never posted,
    // the post is joined from the parts it has, without waiting.
    void partNeverPosted()
    {
        QTemporaryDir folder;
        RecordingNotifier *n = nullptr;
        // Listing the group first, into the same folder, lets the plug-in learn from the overview
        // that part 2 was never posted.
        TPluginDownload *listing = run(QStringLiteral("news://Test/alt.binaries.test/"), {}, &n, folder.path());
        QCOMPARE(n->last(), quint8(dsDone));
        listing->Free();
        QList<RecordingNotifier *> notifiers;
        QList<TPluginDownload *> downloads;
        // Articles 6 and 8 carry parts 1 and 3 of 3; part 2 is never queued.
        downloadPost(QStringLiteral("gap \"gap.bin\" yEnc"), {6, 8}, folder.path(), &notifiers, &downloads, {1, 3}, 3);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"gap.bin.damaged"});
        QStringList log;
        for (RecordingNotifier *r : notifiers)
            log += r->log;
        QVERIFY(log.join(QLatin1Char('\n')).contains(QLatin1String("part 2 missing")));
        // One part ends done and the other failed, in either order; the sum of the two statuses
        // does not depend on which is which.
        QCOMPARE(int(notifiers[0]->last()) + int(notifiers[1]->last()), dsDone + dsFailed);
        for (TPluginDownload *d : downloads)
            d->Free();
    }

    void hostileSubject()
    {
        QTemporaryDir folder;
        // The save path a/b does not exist yet, so the download has to create it.
        const QString save = QDir(folder.path()).filePath(QStringLiteral("a/b"));
        RecordingNotifier *n = nullptr;
        TPluginDownload *d = run(QStringLiteral("news://Test/alt.binaries.test/11"),
                                 {QStringLiteral("name=../../../etc/\"passwd\" /dev/null yEnc")}, &n, save);
        QCOMPARE(n->last(), quint8(dsDone));
        QCOMPARE(d->FileName.toString(), QDir(save).filePath(QStringLiteral("x.sh")));
        QCOMPARE(fileContent(d->FileName.toString()), m_server.originalFile(QStringLiteral("hostile.bin")));
        // Only the created "a" folder appears at the top, so nothing was written above the save
        // path.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("a")});
        d->Free();
    }

    void failures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<bool>("retried");
        // retried says whether "trying again (" must appear in the log.
        QTest::newRow("dropped connection") << "news://Test/alt.binaries.test/12" << "Giving up after 2 attempt" << true;
        // A server missing from the hosts section fails at once, without a retry.
        QTest::newRow("unknown server") << "news://Nowhere/alt.test/" << "Unknown news server Nowhere" << false;
        // Reply codes such as 411 and 423 are matched as they appear in the log text.
        QTest::newRow("unknown group") << "news://Test/alt.missing/" << "411" << false;
        QTest::newRow("broken reply") << "news://Test/alt.broken/" << "no valid reply" << false;
        QTest::newRow("no such article") << "news://Test/alt.test/99" << "423" << false;
        // A server past a cap would be past it again: no second attempt.
        QTest::newRow("more headers than asked") << "news://Test/alt.flood/?lastheaders=5" << "more headers than asked" << false;
    }
    void failures()
    {
        QFETCH(QString, url);
        QFETCH(QString, logged);
        QFETCH(bool, retried);
        QTemporaryDir folder;
        RecordingNotifier *n = nullptr;
        QStringList values;
        // A query after '?' becomes one name=value entry, such as "lastheaders=5", and run gets
        // the URL without it.
        if (url.contains(QLatin1Char('?')))
            values << url.section(QLatin1Char('?'), 1);
        TPluginDownload *d = run(url.section(QLatin1Char('?'), 0, 0), values, &n, folder.path());
        QCOMPARE(n->last(), quint8(dsFailed));
        const QString text = n->log.join(QLatin1Char('\n'));
        QVERIFY2(text.contains(logged), qPrintable(text));
        QCOMPARE(text.contains(QLatin1String("trying again (")), retried);
        // Failures are the lines a window collects for its error report.
        QVERIFY(std::any_of(n->log.cbegin(), n->log.cend(), [](const QString &l) { return l.startsWith(QLatin1Char('=')); }));
        // A failed download leaves no file, partial or empty, in its folder.
        QVERIFY(QDir(folder.path()).isEmpty());
        d->Free();
    }

    // A news download's properties: why it failed, no referer or parts;
    // OK takes a new file name.
    void propertiesShowAndApply()
    {
        QTemporaryDir folder;
        RecordingNotifier *n = nullptr;
        // Article 99 lies below alt.test's range, so this download fails with 423.
        TPluginDownload *d = run(QStringLiteral("news://Test/alt.test/99"), {}, &n, folder.path());
        QCOMPARE(n->last(), quint8(dsFailed));
        d->ShowProperties();
        QWidget *window = nullptr;
        // ShowProperties opens a top-level window; the loop keeps the last visible one named
        // foDownloadProperties.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("foDownloadProperties") && w->isVisible())
                window = w;
        QVERIFY(window);
        const QString status = window->findChild<QLabel *>(QStringLiteral("txStatus"))->text();
        // The status label reads "Failed: The download failed: " followed by a message that
        // includes the server's 423.
        QVERIFY2(status.startsWith(QStringLiteral("Failed: The download failed: ")) && status.contains(QLatin1String("423")),
                 qPrintable(status));
        // A news download shows no referer field and no parts list.
        QVERIFY(window->findChild<QLineEdit *>(QStringLiteral("edReferer"))->isHidden());
        QVERIFY(window->findChild<QWidget *>(QStringLiteral("lvParts"))->isHidden());
        const QString renamed = QDir(folder.path()).filePath(QStringLiteral("renamed.txt"));
        window->findChild<QLineEdit *>(QStringLiteral("edFile"))->setText(renamed);
        // Clicking OK applies the edited file name to the download at once.
        window->findChild<QDialogButtonBox *>(QStringLiteral("Buttons"))->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(d->FileName.toString(), renamed);
        // The window goes with its download.
        QPointer<QWidget> open = window;
        d->ShowProperties();
        d->Free();
        QTRY_VERIFY(!open || !open->isVisible());
    }

    void login()
    {
        NntpTestServer secured;
        // This server accepts only the user joe with the password s3cret.
        QVERIFY(secured.start({QStringLiteral("--auth"), QStringLiteral("joe:s3cret")}));
        // Pass holds the scrambled form of the password; the user name goes in as given.
        setHosts(secured.port(), QStringLiteral("User=\"joe\" Pass=\"%1\"").arg(TSUtils::Scramble(QStringLiteral("s3cret"))));
        RecordingNotifier *n = nullptr;
        // lastheaders=2 keeps the run short; two messages show that the login worked.
        TPluginDownload *d = run(QStringLiteral("news://Test/alt.test/"), {QStringLiteral("lastheaders=2")}, &n);
        QCOMPARE(n->last(), quint8(dsDone));
        QCOMPARE(n->messages.size(), 2);
        // Neither the password nor the user name may appear anywhere in the log.
        QVERIFY(!n->log.join(QLatin1Char('\n')).contains(QLatin1String("s3cret")));
        QVERIFY(!n->log.join(QLatin1Char('\n')).contains(QLatin1String("joe")));
        d->Free();

        // Without credentials the server answers 480, which must be logged, and the download
        // fails.
        setHosts(secured.port());
        d = run(QStringLiteral("news://Test/alt.test/"), {}, &n);
        QCOMPARE(n->last(), quint8(dsFailed));
        QVERIFY(n->log.join(QLatin1Char('\n')).contains(QLatin1String("480")));
        d->Free();
        setHosts(m_server.port());
    }

    void queueHonoursMaxDownloads()
    {
        // MaxDownloads 1 must reach the plug-in through OptionsChanged, after which it allows one
        // connection.
        m_core.setPlug(QStringLiteral("MaxDownloads"), QStringLiteral("1"));
        m_plugin->OptionsChanged();
        QCOMPARE(m_plugin->GetMaxConnections(), 1);
        QList<TPluginDownload *> downloads;
        QList<RecordingNotifier *> notifiers;
        for (int i = 0; i < 3; ++i) {
            // These downloads get no status change, yet each counts as pending.
            TPluginDownload *d = m_plugin->CreateDownload(QStringLiteral("news://Test/alt.test/%1").arg(110 + i));
            auto *n = new RecordingNotifier;
            d->SetNotifier(n);
            d->KeepInMemory = 1;
            downloads << d;
            notifiers << n;
        }
        QCOMPARE(m_plugin->GetPendingCount(), 3);
        m_plugin->ProcessQueue();
        // After ProcessQueue only one runs; the other two wait.
        QCOMPARE(m_plugin->GetActiveCount(), 1);
        // FindDownload finds a download by its URL.
        QCOMPARE(m_plugin->FindDownload(QStringLiteral("news://Test/alt.test/111")), downloads[1]);
        // Each finished transfer lets the next one start.
        QTRY_VERIFY_WITH_TIMEOUT(notifiers[2]->ended(), 30000);
        // All three end done, not only the last one waited for.
        for (RecordingNotifier *n : notifiers)
            QCOMPARE(n->last(), quint8(dsDone));
        QCOMPARE(m_plugin->GetPendingCount(), 0);
        for (TPluginDownload *d : downloads)
            d->Free();
        // Once all are freed the plug-in lists no download at position 0.
        QCOMPARE(m_plugin->GetDownload(0), nullptr);
        // Sets MaxDownloads back to 3 for the tests after this one.
        m_core.setPlug(QStringLiteral("MaxDownloads"), QStringLiteral("3"));
        m_plugin->OptionsChanged();
    }

    void stopLeavesNoReport()
    {
        TPluginDownload *d = m_plugin->CreateDownload(QStringLiteral("news://Test/alt.test/"));
        // A project's download: stopping leaves it to the project.
        d->Project = reinterpret_cast<TSProject *>(quintptr(0x10));
        auto *n = new RecordingNotifier;
        d->SetNotifier(n);
        d->SetStatus(dcStart);
        d->SetStatus(dcStop);
        // dsStopped is reported at once and is still the last status 300 ms later, so no done or
        // failed report follows it.
        QCOMPARE(n->last(), quint8(dsStopped));
        QTest::qWait(300);
        QCOMPARE(n->last(), quint8(dsStopped));
        // No header message reached the notifier.
        QVERIFY(n->messages.isEmpty());
        // Freeing a running download is safe too.
        d->SetStatus(dcStart);
        d->Project = nullptr;
        d->Free();
        // Gives any callback after Free time to show up before the next test.
        QTest::qWait(300);
    }

    void stopDeletesADownloadOfNoProject()
    {
        // Stopping is how a person deletes a download: once the event loop
        // turns it is freed, and its notifier with it.
        TPluginDownload *d = m_plugin->CreateDownload(QStringLiteral("news://Test/alt.test/"));
        auto *n = new RecordingNotifier;
        // watch starts equal to n; the notifier's destructor clears it through alive.
        RecordingNotifier *watch = n;
        n->alive = &watch;
        d->SetNotifier(n);
        d->SetStatus(dcStart);
        d->SetStatus(dcStop);
        // Just after dcStop the notifier still exists, so the deletion waits for the event loop.
        QVERIFY(watch);
        // QTRY_VERIFY runs the event loop until watch turns null.
        QTRY_VERIFY(!watch);
    }

    void stateRoundTrip()
    {
        TPluginDownload *d = m_plugin->CreateDownload(QStringLiteral("news://Test/alt.test/101"));
        // A name containing XML special characters must come back unchanged from the saved state.
        d->SetValue(QStringLiteral("name"), QStringLiteral("a <b> & c"));
        d->SetSavePath(QStringLiteral("/tmp/x"));
        d->SetUser(QStringLiteral("joe"));
        d->SetPassword(QStringLiteral("pw"));
        const QByteArray state = d->SaveState();
        // The password never appears in plain text as a quoted attribute value.
        QVERIFY(!state.contains("\"pw\""));
        // Created with an empty URL; LoadState supplies it.
        TPluginDownload *back = m_plugin->CreateDownload(QString());
        back->LoadState(state);
        QCOMPARE(back->Url, d->Url);
        // Value names match regardless of case: NAME finds name.
        QCOMPARE(back->GetValue(QStringLiteral("NAME")), QStringLiteral("a <b> & c"));
        QCOMPARE(back->Password.toString(), QStringLiteral("pw"));
        // The local name joins the save path and the name value: "/tmp/x" + "/" + "a <b> & c".
        QCOMPARE(back->GetLocalName(back->Url), QStringLiteral("/tmp/x/a <b> & c"));
        d->Free();
        back->Free();
    }

    // The plug-in's own list: a post's parts, one fetched, one paused and
    // one waiting, are written when the host saves its settings; a
    // download started after that is in the start record. A new plug-in
    // (the next start of the program, after an exit or a kill) reads both:
    // the parts come back as they were and complete the file.
    void listBringsPartsBack()
    {
        // A separate program folder, so the list files here do not touch the shared m_home.
        TempProgramFolder home;
        QTemporaryDir folder;
        FakeCore core;
        // Copies the hosts and options so both plug-ins reach the same server with the same
        // settings.
        core.hosts = m_core.hosts;
        core.options = m_core.options;
        const QString name = QStringLiteral("three \"three.bin\" yEnc");
        // Held in a unique_ptr so the first plug-in can be destroyed after the second has loaded.
        auto first = std::make_unique<TNntpProtocol>(&core);
        first->LoadOptions();
        QList<RecordingNotifier *> notifiers;
        QList<TPluginDownload *> parts;
        for (int part = 1; part <= 3; ++part) {
            TPluginDownload *d = first->CreateDownload(QStringLiteral("news://Test/alt.binaries.test/%1").arg(part));
            auto *n = new RecordingNotifier;
            d->SetNotifier(n);
            d->SetSavePath(folder.path());
            // Priority 100 must come back unchanged after the reload.
            d->Priority = 100;
            d->SetValue(QStringLiteral("name"), name);
            d->SetValue(QStringLiteral("part"), QString::number(part));
            d->SetValue(QStringLiteral("partscount"), QStringLiteral("3"));
            notifiers << n;
            parts << d;
        }
        // Only part 1 runs now; part 2 is paused and part 3 queued without a ProcessQueue.
        parts[0]->SetStatus(dcStart);
        QTRY_VERIFY_WITH_TIMEOUT(notifiers[0]->ended(), 30000);
        QCOMPARE(notifiers[0]->last(), quint8(dsDone));
        parts[1]->SetStatus(dcPause);
        parts[2]->SetStatus(dcQueue);
        // SaveOptions writes the list, readable and writable only by its owner.
        first->SaveOptions();
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("Downloads_Nntp.xml"))));
        QCOMPARE(QFile::permissions(home.filePath(QStringLiteral("Downloads_Nntp.xml"))),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        // Started after the save, then the program is killed: the list does
        // not hold it, the start record does.
        TPluginDownload *later = first->CreateDownload(QStringLiteral("news://Test/comp.lang.test/5"));
        later->SetSavePath(folder.path());
        // Started and paused after the save, so only the start record knows of it.
        later->SetStatus(dcStart);
        later->SetStatus(dcPause);
        QVERIFY(fileContent(home.filePath(QStringLiteral("Downloads_Nntp.starts"))).contains("comp.lang.test/5"));

        FakeCore next;
        next.hosts = m_core.hosts;
        next.options = m_core.options;
        TNntpProtocol second(&next);
        second.LoadOptions();
        // Three parts come from the list and one later download from the start record.
        QCOMPARE(next.added.size(), 4);
        QList<quint8> statuses;
        for (TPluginDownload *d : std::as_const(next.added))
            statuses << d->Status;
        // The parts come back as saved: done, paused, waiting. The later download comes back
        // waiting, though it was paused when the first plug-in stopped.
        QCOMPARE(statuses, (QList<quint8>{dsDone, dsPaused, dsWaiting, dsWaiting}));
        QCOMPARE(next.added[3]->Url, QStringLiteral("news://Test/comp.lang.test/5"));
        for (int part = 0; part < 3; ++part) {
            TPluginDownload *d = next.added[part];
            QCOMPARE(d->Url, parts[part]->Url);
            QCOMPARE(d->GetValue(QStringLiteral("name")), name);
            QCOMPARE(d->GetValue(QStringLiteral("part")), QString::number(part + 1));
            QCOMPARE(d->GetValue(QStringLiteral("partscount")), QStringLiteral("3"));
            QCOMPARE(d->Priority, quint8(100));
        }
        // The first plug-in is destroyed only after the second has read both files.
        first.reset();

        // The paused part is started again by the person, the waiting ones
        // by the queue: the file is whole.
        QList<RecordingNotifier *> again;
        for (TPluginDownload *d : std::as_const(next.added)) {
            auto *n = new RecordingNotifier;
            d->SetNotifier(n);
            again << n;
        }
        // Part 2 is queued by hand, as a person resuming it would; ProcessQueue then runs the
        // waiting ones.
        next.added[1]->SetStatus(dcQueue);
        second.ProcessQueue();
        // again[0] is part 1, already done, so it is not waited for.
        QTRY_VERIFY_WITH_TIMEOUT(again[1]->ended() && again[2]->ended() && again[3]->ended(), 30000);
        QCOMPARE(again[2]->last(), quint8(dsDone));
        QCOMPARE(fileContent(QDir(folder.path()).filePath(QStringLiteral("three.bin"))),
                 m_server.originalFile(QStringLiteral("three.bin")));
        // The next save holds every start: the record goes.
        second.SaveOptions();
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("Downloads_Nntp.starts"))));
        QCOMPARE(fileContent(home.filePath(QStringLiteral("Downloads_Nntp.xml"))).count("<Download "), 4);

        // A download the person deletes leaves the list at once.
        next.added[3]->SetStatus(dcStop);
        QTRY_COMPARE(fileContent(home.filePath(QStringLiteral("Downloads_Nntp.xml"))).count("<Download "), 3);
    }

    // A list cut short (a full disk, an editor) gives back the downloads
    // before the damage, and says what was wrong; one from elsewhere that
    // names no news address, or a file outside its folder, gives none.
    void damagedListKeepsWhatReads()
    {
        TempProgramFolder home;
        QTemporaryDir folder;
        // Four entries: a news download whose FileName climbs out of its folder, one with an http
        // URL, a plain news download, and one cut off in the middle of an attribute.
        const QByteArray list = QStringLiteral(
            "<?xml version=\"1.0\"?>\n<Downloads>\n"
            " <Download Url=\"news://Test/alt.test/101\" SavePath=\"%1\" FileName=\"%1/../../etc/out\" Status=\"2\">"
            "<Value Name=\"name\" Value=\"a\"/></Download>\n"
            " <Download Url=\"http://elsewhere/x\" Status=\"0\"/>\n"
            " <Download Url=\"news://Test/alt.test/102\" Status=\"1\"/>\n"
            " <Download Url=\"news://Test/alt.test/103\" Sta").arg(folder.path()).toUtf8();
        QFile file(home.filePath(QStringLiteral("Downloads_Nntp.xml")));
        // Written directly, so the bytes are exactly as given, with nothing added at the end.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(list) == list.size());
        file.close();
        FakeCore core;
        TNntpProtocol plugin(&core);
        plugin.LoadOptions();
        // Only the first and third entries load; the http entry and the cut-off one are dropped.
        QCOMPARE(core.added.size(), 2);
        QCOMPARE(core.added[0]->GetValue(QStringLiteral("name")), QStringLiteral("a"));
        QCOMPARE(core.added[0]->Status, quint8(dsPaused));
        // FileName keeps only its last part, inside SavePath: folder/../../etc/out becomes
        // folder/out.
        QCOMPARE(core.added[0]->FileName.toString(), QDir(folder.path()).filePath(QStringLiteral("out")));
        // It was running when the list was written: it waits again.
        QCOMPARE(core.added[1]->Status, quint8(dsWaiting));
        // The host's log names the damage.
        QVERIFY2(core.log.join(QLatin1Char('\n')).contains(QLatin1String("Broken download list")),
                 qPrintable(core.log.join(QLatin1Char('\n'))));
        // The list as it was stays beside the one the next save writes.
        QFile copy(file.fileName() + QStringLiteral(".broken"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The .broken copy holds the damaged list byte for byte.
        QCOMPARE(copy.readAll(), list);
    }

    // A project file from outside names the files of its downloads: the
    // project's folder wins and a stored name only names a file in it.
    void storedStateStaysInFolder_data()
    {
        QTest::addColumn<QString>("savePath");  // "@" stands for another folder
        QTest::addColumn<QString>("fileName");  // "#" stands for the project's folder
        QTest::addColumn<QString>("expected");  // in the project's folder; empty: none
        QTest::newRow("inside") << "" << "#/post.bin" << "post.bin";
        // A name in another folder is moved into the project's folder under its own last part.
        QTest::newRow("absolute elsewhere") << "" << "@/autostart.desktop" << "autostart.desktop";
        // "#/../../out.bin" climbs above the project's folder; only out.bin is kept, inside it.
        QTest::newRow("dot dot") << "" << "#/../../out.bin" << "out.bin";
        QTest::newRow("the state's own folder") << "@" << "@/x.bin" << "x.bin";
        // Backslashes count as separators, so "a\..\..\b.bin" keeps b.bin.
        QTest::newRow("name with separators") << "" << "a\\..\\..\\b.bin" << "b.bin";
        // project/escape links to the other folder, so a path through it must not lead there.
        QTest::newRow("through a linked folder") << "" << "#/escape/x.bin" << "x.bin";
        // planted.bin is a link into the other folder; a stored name that is a link gives no file
        // name at all.
        QTest::newRow("a linked file") << "" << "#/planted.bin" << "";
    }
    void storedStateStaysInFolder()
    {
        QFETCH(QString, savePath);
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("project"));
        const QString other = root.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(other));
        // Creates project/escape linking to the other folder, and project/planted.bin linking to a
        // path inside it.
        QVERIFY(QFile::link(other, folder + QStringLiteral("/escape")));
        QVERIFY(QFile::link(other + QStringLiteral("/planted.bin"), folder + QStringLiteral("/planted.bin")));
        savePath.replace(QLatin1Char('@'), other);
        // Swaps @ and # in the row's values for the two real folders.
        fileName.replace(QLatin1Char('@'), other).replace(QLatin1Char('#'), folder);

        // As a project loads its downloads: owner and folder first.
        TPluginDownload *d = m_plugin->CreateDownload(QStringLiteral("news://Test/alt.binaries.test/11"));
        auto *n = new RecordingNotifier;
        d->SetNotifier(n);
        // Owner and folder are set before LoadState, as a project does when it loads.
        d->Project = reinterpret_cast<TSProject *>(quintptr(0x10));
        d->SetSavePath(folder);
        QString state;
        QXmlStreamWriter xml(&state);
        xml.writeEmptyElement(QStringLiteral("Download"));
        xml.writeAttribute(QStringLiteral("Url"), d->Url);
        xml.writeAttribute(QStringLiteral("SavePath"), savePath);
        xml.writeAttribute(QStringLiteral("FileName"), fileName);
        // The state is a single empty Download element with the four attributes a project file
        // holds.
        xml.writeAttribute(QStringLiteral("Status"), QString::number(dsWaiting));
        xml.writeEndDocument();
        d->LoadState(state.toUtf8());
        // The expected name is folder/expected, or an empty name when expected is empty.
        QCOMPARE(d->FileName.toString(), expected.isEmpty() ? QString() : folder + QLatin1Char('/') + expected);

        // The single-part post lands in the project's folder and nowhere else.
        d->SetStatus(dcStart);
        QTRY_VERIFY_WITH_TIMEOUT(n->ended(), 30000);
        QCOMPARE(n->last(), quint8(dsDone));
        QVERIFY2(d->FileName.toString().startsWith(folder + QLatin1Char('/')), qPrintable(d->FileName.toString()));
        QCOMPARE(fileContent(d->FileName.toString()), m_server.originalFile(QStringLiteral("hostile.bin")));
        // The other folder stays empty, so nothing was written through the linked folder or the
        // linked file.
        QCOMPARE(QDir(other).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        d->Project = nullptr;
        d->Free();
    }
};

// QTEST_MAIN supplies main and the application object that the properties window needs.
QTEST_MAIN(TestNntpPlugin)
#include "tst_nntpplugin.moc"
