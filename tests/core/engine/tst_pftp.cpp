/*
 * Tests how TPFtp turns directory listings into queued fetches and recorded entries. Each entry
 * comes in through SetValue on a FakeDownload carrying levelin, filedate, filesize and linktarget
 * values. The tests then drain the "ftp" queue and read the files handler's list. They cover depth
 * limits, duplicate and odd names, encoding of names as path segments, when a link is followed,
 * entry and depth caps, file filters, list export, the stored proxy, and the removal of empty
 * folders when the project completes.
 */
#include "common/fakedownload.h"
#include "common/servicesscope.h"
#include "base/datecodec.h"
#include "core/engine/hfiles.h"
#include "core/engine/hlinks.h"
#include "core/engine/pftp.h"
#include "core/engine/queue.h"
#include "core/engine/startpoint.h"
#include "base/xmldocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An FTP project with the handlers the wizard gives it and one start point.
struct FtpProject
{
    // level becomes the start point's Level. walkByLevel passes 1 to stop the walk below the first
    // sub-folder, while linkLoopEnds keeps -1 and still stops at MaxFolderDepth.
    explicit FtpProject(int level = -1)
    {
        p.AddLinksHandler();
        // The files handler is kept as its concrete type so the tests can read its Files list and
        // items directly.
        files = dynamic_cast<TSHFiles *>(p.AddFilesHandler());
        start = p.StartPoints->AddFtp();
        start->Address = QStringLiteral("ftp://h/pub/");
        start->Level = level;
        // SaveFiles is on, so file entries are queued. The filters test turns it off to see them
        // skipped.
        p.SaveFiles = true;
    }

    // The listing of url at level reports one entry.
    void report(const QString &url, int level, const QString &name, const QString &value,
                const QString &date = QString(), const QString &size = QString(), const QString &target = QString())
    {
        // Each report builds a fresh download, so one entry's date, size or target never carries
        // over to the next.
        auto *d = new FakeDownload(url);
        // levelin is the depth of the folder being listed. A sub-folder found there is queued one
        // deeper, and a file is queued at the same depth.
        d->Values.insert(QStringLiteral("levelin"), QString::number(level));
        d->Values.insert(QStringLiteral("filedate"), date);
        d->Values.insert(QStringLiteral("filesize"), size);
        d->Values.insert(QStringLiteral("linktarget"), target);
        // name is the kind of entry (ftpdirectory, ftpfile or ftplink) and value is its name
        // within the folder.
        p.SetValue(d, name, value);
        d->Free();
    }

    QStringList queued()
    {
        QStringList out;
        // Draining empties the queue, so each call returns only what was queued since the one
        // before; linkToAFileIsFetchedAsAFile relies on this.
        while (auto item = p.Queue->Take(QStringLiteral("ftp")))
            out << QStringLiteral("%1 %2").arg(item->Url).arg(item->LevelIn);
        // The queue's own order is not at stake here.
        out.sort();
        return out;
    }

    QStringList listed() const
    {
        QStringList out;
        // Files keeps the order the entries were recorded in; unlike queued, this list is not
        // sorted.
        for (const TFile &f : files->Files)
            out << f.Url;
        return out;
    }

    // Members are built in declaration order, so the services exist before the project is built
    // and outlive it when it is destroyed.
    ServicesScope services;
    TPFtp p;
    TSHFiles *files = nullptr;
    TFStartPoint *start = nullptr;
};

} // namespace

class TestFtpProject : public QObject
{
    Q_OBJECT

private slots:
    // Folders are listed down to the start point's level; files of every
    // listed folder are fetched whatever their depth.
    void walkByLevel()
    {
        // With Level 1, sub at depth 0 is queued at 1, and deeper, found in sub at depth 1, would
        // be depth 2. It is recorded but never queued, while the files of both folders are queued
        // at their folder's depth.
        FtpProject f(1);
        f.report("ftp://h/pub/", 0, "ftpdirectory", "sub");
        f.report("ftp://h/pub/", 0, "ftpfile", "a.zip", "2024-01-02", "10");
        f.report("ftp://h/pub/sub/", 1, "ftpdirectory", "deeper");
        f.report("ftp://h/pub/sub/", 1, "ftpfile", "b.zip", "", "20");
        QCOMPARE(f.queued(), (QStringList{"ftp://h/pub/a.zip 0", "ftp://h/pub/sub/ 1", "ftp://h/pub/sub/b.zip 1"}));
        QCOMPARE(f.listed(), (QStringList{"ftp://h/pub/sub/", "ftp://h/pub/a.zip", "ftp://h/pub/sub/deeper/",
                                          "ftp://h/pub/sub/b.zip"}));
        // TotalFiles counts the three queued items, not the four recorded entries.
        QCOMPARE(f.p.TotalFiles, 3);
        // Index 1 is a.zip, the second entry recorded after the folder sub.
        const TFile a = f.files->GetItem(1);
        QCOMPARE(DateCodec::fromDays(a.Date).date(), QDate(2024, 1, 2));
        // The size string "10" is read as the number 10, and the date string comes back as the
        // same calendar day through DateCodec.
        QCOMPARE(a.Size, 10);
    }

    // A folder reported as a directory and as a link is queued once; names
    // that are no entry of the folder are passed over.
    void entriesOnce()
    {
        FtpProject f;
        // The same folder reported as a directory and then as a link is queued once but recorded
        // twice, as the listed check below shows.
        f.report("ftp://h/pub/", 0, "ftpdirectory", "d");
        f.report("ftp://h/pub/", 0, "ftplink", "d");
        // ".", "..", the empty name and a name holding a slash are neither queued nor recorded.
        for (const char *odd : {".", "..", "", "a/b"}) {
            f.report("ftp://h/pub/", 0, "ftpdirectory", odd);
            f.report("ftp://h/pub/", 0, "ftpfile", odd);
        }
        // The listing address lacks its trailing slash, yet the entry still lands under pub/,
        // encoded and queued with a slash of its own.
        f.report("ftp://h/pub", 0, "ftpdirectory", "no slash");
        QCOMPARE(f.queued(), (QStringList{"ftp://h/pub/d/ 1", "ftp://h/pub/no%20slash/ 1"}));
        QCOMPARE(f.listed(), (QStringList{"ftp://h/pub/d/", "ftp://h/pub/d/", "ftp://h/pub/no%20slash/"}));
    }

    // A listed name is one segment of the address, encoded once, whatever
    // it holds; case twins are two files.
    void namesBecomeOneSegment()
    {
        FtpProject f;
        // Each name is encoded as a single path segment: space becomes %20, # %23, ? %3F and ;
        // %3B. An existing "%20" is encoded again as %2520, the two UTF-8 bytes of the last name
        // become two escapes, and upper.txt and UPPER.TXT stay two files.
        for (const char *name : {"a b.txt", "x#y.txt", "q?.txt", "a%20b.txt", "semi;colon.txt", "upper.txt",
                                 "UPPER.TXT", "\xc3\x9cml.txt"})
            f.report("ftp://h/pub/", 0, "ftpfile", QString::fromUtf8(name));
        f.report("ftp://h/pub/", 0, "ftpdirectory", "dir #1");
        // queued sorts its output, so the expected list is in the order of the encoded strings.
        QCOMPARE(f.queued(), (QStringList{"ftp://h/pub/%C3%9Cml.txt 0", "ftp://h/pub/UPPER.TXT 0",
                                          "ftp://h/pub/a%20b.txt 0", "ftp://h/pub/a%2520b.txt 0",
                                          "ftp://h/pub/dir%20%231/ 1", "ftp://h/pub/q%3F.txt 0",
                                          "ftp://h/pub/semi%3Bcolon.txt 0", "ftp://h/pub/upper.txt 0",
                                          "ftp://h/pub/x%23y.txt 0"}));
    }

    // A project file written before names were encoded resumes without
    // fetching again what it has: its links are the same links.
    void storedLinksOfUnencodedNames()
    {
        FtpProject f;
        // The links handler added by FtpProject is found by its class name.
        auto *links = dynamic_cast<TSHLinks *>(f.p.FindHandler(QStringLiteral("TSHLinks")));
        QVERIFY(links);
        // These links are stored unencoded. The reported entries with the same names are still
        // taken as already known, so only new file.txt is queued.
        links->AddLink(QStringLiteral("ftp://h/pub/name with spaces.txt"));
        links->AddLink(QStringLiteral("ftp://h/pub/sub dir/"));
        f.report("ftp://h/pub/", 0, "ftpfile", "name with spaces.txt");
        f.report("ftp://h/pub/", 0, "ftpdirectory", "sub dir");
        f.report("ftp://h/pub/", 0, "ftpfile", "new file.txt");
        QCOMPARE(f.queued(), (QStringList{"ftp://h/pub/new%20file.txt 0"}));
    }

    // A link is walked as a folder unless it leads back to itself or to a
    // folder above it; where it points the server tells in its listing.
    void linkTargets_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("followed");
        // The first seven rows lead back to the folder itself or to one above it. "../sub/./"
        // resolves back to sub itself, "../../.." climbs past the root and stops there, and "/a b"
        // is the folder a%20b once decoded.
        QTest::newRow("parent") << "ftp://h/pub/sub/" << ".." << false;
        QTest::newRow("itself") << "ftp://h/pub/sub/" << "." << false;
        QTest::newRow("root") << "ftp://h/pub/sub/" << "/" << false;
        QTest::newRow("ancestor by absolute path") << "ftp://h/pub/sub/" << "/pub" << false;
        QTest::newRow("back up and down to itself") << "ftp://h/pub/sub/" << "../sub/./" << false;
        QTest::newRow("up past the top") << "ftp://h/pub/" << "../../.." << false;
        QTest::newRow("encoded folder") << "ftp://h/a%20b/" << "/a b" << false;
        QTest::newRow("down") << "ftp://h/pub/" << "sub/deeper" << true;
        QTest::newRow("sibling") << "ftp://h/pub/sub/" << "../other" << true;
        QTest::newRow("elsewhere") << "ftp://h/pub/sub/" << "/etc" << true;
        // "/pu" shares only letters with "/pub", so an ancestor is matched by whole segments, not
        // by a prefix of the string.
        QTest::newRow("name starting like an ancestor") << "ftp://h/pub/sub/" << "/pu" << true;
        // With no target given, nothing shows the link leads back, so it is walked.
        QTest::newRow("no target given") << "ftp://h/pub/sub/" << "" << true;
    }
    void linkTargets()
    {
        QFETCH(QString, listing);
        QFETCH(QString, target);
        QFETCH(bool, followed);
        FtpProject f;
        // The listing is at depth 1, so a followed link is queued as a folder at depth 2.
        f.report(listing, 1, "ftplink", "l", QString(), QString(), target);
        QCOMPARE(f.queued(), followed ? QStringList{listing + QStringLiteral("l/ 2")} : QStringList());
        // Listed either way.
        QCOMPARE(f.listed(), QStringList{listing + QStringLiteral("l/")});
    }

    // A link the server would not enter is handed over as a file of the
    // folder it was listed in.
    void linkToAFileIsFetchedAsAFile()
    {
        FtpProject f;
        f.report("ftp://h/pub/", 0, "ftplink", "tofile", QString(), QString(), "data.bin");
        // The link is first queued as a folder one level down.
        QCOMPARE(f.queued(), QStringList{"ftp://h/pub/tofile/ 1"});
        auto *listing = new FakeDownload(QStringLiteral("ftp://h/pub/tofile/"));
        listing->Values.insert(QStringLiteral("levelin"), QStringLiteral("1"));
        // A redirect to some other address queues nothing.
        f.p.SetValue(listing, QStringLiteral("redirect"), QStringLiteral("ftp://h/pub/elsewhere"));
        QCOMPARE(f.queued(), QStringList());
        // A redirect to the link's own address without its slash means the server would not enter
        // it. It is then queued as a file at depth 0, the depth of the folder that listed it, and
        // its recorded entry becomes the file address instead of the folder.
        f.p.SetValue(listing, QStringLiteral("redirect"), QStringLiteral("ftp://h/pub/tofile"));
        listing->Free();
        QCOMPARE(f.queued(), QStringList{"ftp://h/pub/tofile 0"});
        QCOMPARE(f.listed(), QStringList{"ftp://h/pub/tofile"});
    }

    // The walk takes so many entries at most, with or without a listing
    // kept.
    void entryCapWithoutFilesHandler()
    {
        // This project has no files handler, so the cap must hold without a recorded listing.
        ServicesScope services;
        TPFtp p;
        p.AddLinksHandler();
        p.StartPoints->AddFtp()->Address = QStringLiteral("ftp://h/");
        auto *d = new FakeDownload(QStringLiteral("ftp://h/"));
        // The cap is filled with file entries, so the directory reported after them is the first
        // entry over it.
        for (int i = 0; i < TPFtp::MaxEntries; ++i)
            p.SetValue(d, QStringLiteral("ftpfile"), QString::number(i));
        p.SetValue(d, QStringLiteral("ftpdirectory"), QStringLiteral("late"));
        d->Free();
        // The queue ends empty, so the late directory was dropped.
        QCOMPARE(p.Queue->Count(), 0);
    }

    // A link whose target the listing does not give ends at the depth cap.
    void linkLoopEnds()
    {
        FtpProject f;
        QString url = QStringLiteral("ftp://h/pub/");
        int level = 0;
        while (true) {
            // No target is given, so each loop link is followed and its folder is listed again one
            // level deeper.
            f.report(url, level, "ftplink", "loop");
            auto item = f.p.Queue->Take(QStringLiteral("ftp"));
            if (!item)
                break;
            url = item->Url;
            level = item->LevelIn;
            // No queued folder may lie deeper than the cap.
            QVERIFY(level <= TPFtp::MaxFolderDepth);
        }
        // The last folder queued sits exactly at MaxFolderDepth; the listing of that folder queues
        // nothing more.
        QCOMPARE(level, TPFtp::MaxFolderDepth);
    }

    void filters_data()
    {
        QTest::addColumn<bool>("saveFiles");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<double>("recordedDate");
        // recordedDate is the day number DateCodec gives for the row's date, or 0 where no date
        // was read from it.
        QTest::newRow("accepted") << true << "a.zip" << "2024-01-02" << "5" << true << 45293.0;
        QTest::newRow("SaveFiles off") << false << "a.zip" << "" << "5" << false << 0.0;
        // The denied extension and a size under MinFileSize 2 each stop the fetch, but the entry
        // is still recorded.
        QTest::newRow("denied extension") << true << "a.exe" << "" << "5" << false << 0.0;
        QTest::newRow("too small") << true << "a.zip" << "" << "1" << false << 0.0;
        // A date with a time is not read as a date, so 0 is recorded and the fetch is not held
        // back by MinDate.
        QTest::newRow("date with a time is no date") << true << "a.zip" << "2024-01-02 10:00" << "5" << true << 0.0;
        // This date falls below MinDate 40000, so the file is skipped, but its date is still
        // recorded.
        QTest::newRow("before the earliest date") << true << "a.zip" << "2000-01-01" << "5" << false << 36526.0;
        // An unknown size (0) passes the size filter.
        QTest::newRow("size not a number") << true << "a.zip" << "" << "big" << true << 0.0;
    }

    void filters()
    {
        QFETCH(bool, saveFiles);
        QFETCH(QString, name);
        QFETCH(QString, date);
        QFETCH(QString, size);
        QFETCH(bool, fetched);
        QFETCH(double, recordedDate);
        FtpProject f;
        f.p.SaveFiles = saveFiles;
        f.p.DenyFormats = QStringList{".exe"};
        f.p.MinFileSize = 2;
        f.p.MinDate = 40000;
        f.report("ftp://h/pub/", 0, "ftpfile", name, date, size);
        QCOMPARE(f.queued().size(), fetched ? 1 : 0);
        // Every row records exactly one entry, whatever the filters decide about fetching.
        QCOMPARE(f.files->Count(), 1);
        QCOMPARE(f.files->GetItem(0).Date, recordedDate);
    }

    // Without a links handler nothing is queued; without a start point only
    // the listing is kept.
    void withoutLinksOrStart()
    {
        // There is no links handler here: both entries are recorded, but neither is queued.
        ServicesScope services;
        TPFtp p;
        p.SaveFiles = true;
        auto *files = dynamic_cast<TSHFiles *>(p.AddFilesHandler());
        p.StartPoints->AddFtp()->Address = QStringLiteral("ftp://h/");
        auto *d = new FakeDownload(QStringLiteral("ftp://h/"));
        p.SetValue(d, QStringLiteral("ftpdirectory"), QStringLiteral("d"));
        p.SetValue(d, QStringLiteral("ftpfile"), QStringLiteral("f"));
        d->Free();
        QCOMPARE(p.Queue->Count(), 0);
        QCOMPARE(files->Count(), 2);

        // bare has a links handler but no start point. The shared services from above are still
        // alive for it.
        TPFtp bare;
        bare.SaveFiles = true;
        bare.AddLinksHandler();
        auto *listing = dynamic_cast<TSHFiles *>(bare.AddFilesHandler());
        d = new FakeDownload(QStringLiteral("ftp://h/"));
        bare.SetValue(d, QStringLiteral("ftpdirectory"), QStringLiteral("d"));
        bare.SetValue(d, QStringLiteral("ftpfile"), QStringLiteral("f"));
        d->Free();
        QCOMPARE(bare.Queue->Count(), 0);
        QCOMPARE(listing->Count(), 2);
    }

    void exportList_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("begins");
        // The CSV row quotes the address, leaves the zero date empty and ends with the size 3. The
        // XML, htm and html rows all write XML, and the extension is matched without regard to
        // case.
        QTest::newRow("csv") << "list.csv" << QByteArray("\"ftp://h/pub/a\",,3");
        QTest::newRow("xml in capitals") << "list.XML" << QByteArray("<?xml");
        QTest::newRow("htm") << "list.htm" << QByteArray("<?xml");
        QTest::newRow("html") << "list.html" << QByteArray("<?xml");
        // Refused names return false with an error text and create no file.
        QTest::newRow("text is refused") << "list.txt" << QByteArray();
        QTest::newRow("no extension is refused") << "list" << QByteArray();
    }

    void exportList()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, begins);
        FtpProject f;
        // The entry has date 0 and size 3, which the CSV row expects.
        f.files->Add(QStringLiteral("ftp://h/pub/a"), 0, 3);
        QTemporaryDir dir;
        QString error;
        const bool ok = f.p.ExportList(dir.filePath(name), &error);
        QCOMPARE(ok, !begins.isEmpty());
        QFile file(dir.filePath(name));
        if (ok) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().startsWith(begins));
        } else {
            QVERIFY(!error.isEmpty());
            QVERIFY(!file.exists());
        }
    }

    void proxyStored()
    {
        ServicesScope services;
        TPFtp p;
        p.Name = QStringLiteral("Ftp");
        p.SavePath = QStringLiteral("/tmp/ftp");
        XmlElement bare;
        p.SaveToXml(&bare);
        // With an empty proxy, no Proxy element is written at all.
        QVERIFY(!bare.child(QStringLiteral("Proxy")));
        p.Proxy = QStringLiteral("proxy.example:3128");
        XmlElement saved;
        p.SaveToXml(&saved);
        TPFtp q;
        QVERIFY(q.LoadFromXml(&saved));
        QCOMPARE(q.Proxy, p.Proxy);
    }

    // At the end only the empty folders the walk laid out go; the save
    // folder, folders the user had and folders with files stay.
    void completionRemovesOnlyItsFolders()
    {
        QTemporaryDir dir;
        const QString save = dir.filePath(QStringLiteral("save"));
        // The folder mine exists before the walk, so it stands for a folder the user had.
        QVERIFY(QDir().mkpath(save + QStringLiteral("/h/mine")));
        FtpProject f;
        f.p.SavePath = save;
        // QueueUrl records the folders the walk lays out under the save path, and only these may
        // be removed at the end.
        f.p.QueueUrl(QStringLiteral("ftp://h/pub/"), 0);
        f.p.QueueUrl(QStringLiteral("ftp://h/pub/empty/"), 1);
        f.p.QueueUrl(QStringLiteral("ftp://h/pub/full/"), 1);
        // What the downloads then laid out.
        QVERIFY(QDir().mkpath(save + QStringLiteral("/h/pub/empty")));
        QVERIFY(QDir().mkpath(save + QStringLiteral("/h/pub/full")));
        QFile kept(save + QStringLiteral("/h/pub/full/file.zip"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        // Setting the status to completed is what runs the cleanup, and the status stays
        // completed.
        f.p.SetStatus(psCompleted);
        QCOMPARE(f.p.Status, quint8(psCompleted));
        QVERIFY(QFileInfo::exists(save + QStringLiteral("/h/mine")));
        // Only the empty folder the walk laid out goes; pub stays because full still holds a file.
        QVERIFY(!QFileInfo::exists(save + QStringLiteral("/h/pub/empty")));
        QVERIFY(QFileInfo::exists(kept.fileName()));
        QVERIFY(QFileInfo::exists(save));
    }
};

QTEST_GUILESS_MAIN(TestFtpProject)
#include "tst_pftp.moc"
