/*
 * Unit tests for the project model's download filters (date, size and extension checks, progress),
 * its XML save and load, and its clean-up of empty folders, run on the web, FTP and news project
 * kinds. Each test builds a project directly or loads one from XML, changes fields, then checks
 * what the project reports or writes. Host hooks such as ProjectServices().AddDownload,
 * SaveProgress and ProjectChanged are replaced with lambdas so the tests can count and inspect
 * what the project calls back. Files go into one temporary folder kept for the whole test object.
 */
#include "common/fakedownload.h"
#include "common/servicesscope.h"
#include "common/testsupport.h"
#include "base/datecodec.h"
#include "core/engine/handler.h"
#include "core/engine/hlinks.h"
#include "core/engine/history.h"
#include "core/engine/historyhost.h"
#include "core/engine/pftp.h"
#include "core/engine/pnntp.h"
#include "core/engine/project.h"
#include "core/engine/pweb.h"
#include "core/engine/queue.h"
#include "core/engine/startpoint.h"
#include "base/xmldocument.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The smallest readable project file, with one download to restore.
const QByteArray ValidProject =
    "<Project Type=\"Web\"><Name>p</Name><MinDate></MinDate><MaxDate></MaxDate>"
    "<SaveFiles>-1</SaveFiles><Status>2</Status><Queue><Item Url=\"http://a.com/q\"/></Queue>"
    "<StartPoints><StartPoint Type=\"Http\"><Address>http://a.com/</Address><Status>5</Status><Id>3</Id>"
    "<Mask Expert=\"0\"/></StartPoint></StartPoints><Handlers/>"
    "<Downloads><Download Url=\"http://a.com/x\"/></Downloads></Project>";

// Removes the text from the first occurrence of from up to and including the first occurrence of
// to at or after it. For example, without(ValidProject, "<Status>", "</Status>") drops
// "<Status>2</Status>", the project's own status, because it comes before the start point's
// status. When from and to are the same, as with "<Handlers/>", the search for to starts at from,
// so only that one tag is removed.
QByteArray without(const QByteArray &xml, const QByteArray &from, const QByteArray &to)
{
    const qsizetype a = xml.indexOf(from);
    const qsizetype b = xml.indexOf(to, a) + to.size();
    return xml.left(a) + xml.mid(b);
}

} // namespace

// Qt Test object whose private slots are run in order by QTEST_GUILESS_MAIN. Slots ending in _data
// fill the table that the slot of the same name reads row by row with QFETCH.
class TestProject : public QObject
{
    Q_OBJECT

private:
    // One temporary folder for the whole run; tests reuse fixed names such as "broken.spf", so a
    // later write overwrites an earlier file of the same name.
    QTemporaryDir m_dir;

    // Writes data into the shared folder and returns the full path, or an empty string if the file
    // cannot be opened. A caller that passes the empty result on to a loader gets a failed load.
    QString write(const QString &name, const QByteArray &data)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        f.write(data);
        return path;
    }

    // Fills every field of the file's element table with a value other
    // than its default.
    static void fill(TSProject &p)
    {
        // The ampersand and angle brackets make the save escape markup in text.
        p.Name = QStringLiteral("Grab & keep <all>");
        p.MaxSize = 1000000;
        p.MaxFiles = 50;
        // Five shifted left by 32 is larger than any 32-bit value, so only a 64-bit save and load
        // gives it back unchanged.
        p.CurrentSize = qint64(5) << 32;
        p.CurrentFiles = 7;
        p.MinFileSize = 10;
        p.MaxFileSize = 900000;
        // A leap day with a time of day checks that the day-number encoding keeps both the date
        // and the seconds.
        p.MinDate = DateCodec::toDays(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10)));
        p.MaxDate = DateCodec::toDays(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
        // The second format holds a space, so the list encoding is tested with a separator-like
        // character inside an item.
        p.AcceptFormats = QStringList({".zip", ".tar gz"});
        p.DenyFormats = QStringList({".exe"});
        p.Username = QStringLiteral("joe");
        p.Password = QStringLiteral("s3cret");
        p.SavePath = QStringLiteral("/data/grab/");
        p.TotalFiles = 70;
        p.Status = psPaused;
        p.Priority = 3;
        p.SaveFiles = true;
        // Two start points of different kinds; the round trip later expects both back, with the
        // first keeping its Id.
        TWStartPoint *w = p.StartPoints->AddWeb();
        w->Address = QStringLiteral("http://a.com/");
        w->Mask = QStringLiteral("*a.com*");
        p.StartPoints->AddNntp()->Address = QStringLiteral("alt.test");
        p.AddLinksHandler();
        p.AddEmailHandler();
        // One history entry with both URL and date, so the loaded copy can be compared field by
        // field.
        TSHistoryItem *item = p.History->Add();
        item->Url = QStringLiteral("http://a.com/f.zip");
        item->Date = QDateTime(QDate(2025, 5, 6), QTime(7, 8, 9));
    }

private slots:
    // Rows for CheckDate: limits of 0 mean unset, and a date of 0 or below counts as unknown and
    // is accepted.
    void checkDate_data()
    {
        QTest::addColumn<double>("minDate");
        QTest::addColumn<double>("maxDate");
        QTest::addColumn<double>("date");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("no limits") << 0.0 << 0.0 << 45000.0 << true;
        // The row expects a minimum of 999.4 to count as unset, so a date far below it still
        // passes.
        QTest::newRow("unset minimum accepts any date") << 999.4 << 0.0 << 1200.0 << true;
        // Both bounds are strict: a date equal to the minimum or the maximum is rejected.
        QTest::newRow("exactly the minimum") << 45000.5 << 0.0 << 45000.5 << false;
        QTest::newRow("after the minimum") << 45000.5 << 0.0 << 45000.6 << true;
        QTest::newRow("before the minimum") << 45000.0 << 0.0 << 44000.0 << false;
        QTest::newRow("exactly the maximum") << 0.0 << 45000.0 << 45000.0 << false;
        QTest::newRow("before the maximum") << 0.0 << 45000.0 << 44999.9 << true;
        QTest::newRow("no usable date") << 45000.0 << 46000.0 << 0.0 << true;
        QTest::newRow("negative date") << 45000.0 << 46000.0 << -3.0 << true;
        // The row name expects 999.6 and 999.55 to both become day 1000, so the date equals the
        // minimum and is rejected as in the exact-minimum row.
        QTest::newRow("rounds to day 1000") << 999.6 << 0.0 << 999.55 << false;
    }

    void checkDate()
    {
        QFETCH(double, minDate);
        QFETCH(double, maxDate);
        QFETCH(double, date);
        QFETCH(bool, accepted);
        TPWeb p;
        p.MinDate = minDate;
        p.MaxDate = maxDate;
        QCOMPARE(p.CheckDate(date), accepted);
    }

    // Rows for CheckSize: 0 means no limit, and a size of 0 or below is unknown and accepted
    // whatever the limits.
    void checkSize_data()
    {
        QTest::addColumn<int>("minSize");
        QTest::addColumn<int>("maxSize");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("below the maximum") << 0 << 1000 << qint64(999) << true;
        QTest::newRow("exactly the maximum") << 0 << 1000 << qint64(1000) << false;
        // Two to the power of 33 does not fit in 32 bits; rejecting it shows the comparison keeps
        // the full 64-bit size.
        QTest::newRow("far above, 64-bit") << 0 << 1000 << (qint64(1) << 33) << false;
        QTest::newRow("exactly the minimum") << 10 << 0 << qint64(10) << false;
        QTest::newRow("above the minimum") << 10 << 0 << qint64(11) << true;
        QTest::newRow("unknown size") << 10 << 0 << qint64(0) << true;
        QTest::newRow("negative size") << 10 << 0 << qint64(-1) << true;
        QTest::newRow("no limits") << 0 << 0 << qint64(123456789) << true;
    }

    void checkSize()
    {
        QFETCH(int, minSize);
        QFETCH(int, maxSize);
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        TPWeb p;
        p.MinFileSize = minSize;
        p.MaxFileSize = maxSize;
        QCOMPARE(p.CheckSize(size), accepted);
    }

    // Rows for AcceptExtension. With SaveFiles false only page extensions pass. With SaveFiles
    // true a denied extension fails, an accepted or page extension passes, and any other fails
    // unless both lists are empty.
    void acceptExtension_data()
    {
        QTest::addColumn<bool>("saveFiles");
        QTest::addColumn<QString>("accept");
        QTest::addColumn<QString>("deny");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("pages only: zip") << false << ".zip" << "" << ".zip" << false;
        QTest::newRow("pages only: html") << false << ".zip" << "" << ".html" << true;
        // With empty lists, the upper-case ".PHP" still counts as a page when only pages are kept.
        QTest::newRow("pages only: upper case") << false << "" << "" << ".PHP" << true;
        QTest::newRow("accepted") << true << ".zip" << ".htm" << ".zip" << true;
        // A page extension passes even though it is not on the accept list.
        QTest::newRow("page passes the accept list") << true << ".zip" << ".htm" << ".php" << true;
        // The deny list outranks the page rule: ".htm" is a page but is denied.
        QTest::newRow("denied page") << true << ".zip" << ".htm" << ".htm" << false;
        QTest::newRow("neither accepted nor page") << true << ".zip" << ".htm" << ".exe" << false;
        QTest::newRow("no lists") << true << "" << "" << ".exe" << true;
        // List entries and the tested extension are compared without regard to case, both for
        // denying and for accepting.
        QTest::newRow("denied, any case") << true << "" << ".EXE" << ".exe" << false;
        QTest::newRow("accepted, any case") << true << ".ZIP,.rar" << "" << ".zip" << true;
    }

    void acceptExtension()
    {
        QFETCH(bool, saveFiles);
        QFETCH(QString, accept);
        QFETCH(QString, deny);
        QFETCH(QString, ext);
        QFETCH(bool, accepted);
        TPWeb p;
        p.SaveFiles = saveFiles;
        // The table's comma-separated strings become lists; SkipEmptyParts turns "" into an empty
        // list instead of a list holding one empty string.
        p.AcceptFormats = accept.split(QLatin1Char(','), Qt::SkipEmptyParts);
        p.DenyFormats = deny.split(QLatin1Char(','), Qt::SkipEmptyParts);
        QCOMPARE(p.AcceptExtension(ext), accepted);
    }

    // Rows for GetProgress as a percentage: each applicable share is worked out and the largest
    // one wins, capped at 100.
    void getProgress_data()
    {
        QTest::addColumn<int>("maxFiles");
        QTest::addColumn<int>("currentFiles");
        QTest::addColumn<int>("totalFiles");
        QTest::addColumn<int>("maxSize");
        QTest::addColumn<qint64>("currentSize");
        QTest::addColumn<int>("progress");
        // Files against total is 3 of 4, 75%; files against the maximum is 3 of 10, 30%. The
        // expected 75 is the larger share.
        QTest::newRow("largest share") << 10 << 3 << 4 << 0 << qint64(0) << 75;
        // 505 of 1000 bytes is 50.5%, and the expected 51 shows the share is rounded, not cut off.
        QTest::newRow("size share") << 0 << 0 << 0 << 1000 << qint64(505) << 51;
        // With no maximums and no total, nothing gives a share, so progress is 0 even though files
        // and bytes were counted.
        QTest::newRow("nothing applies") << 0 << 5 << 0 << 0 << qint64(77) << 0;
        // Both shares go far over 100% (3 of 2 files, 2^40 of 1 byte), and the result stops at
        // 100.
        QTest::newRow("capped") << 2 << 3 << 0 << 1 << (qint64(1) << 40) << 100;
    }

    void getProgress()
    {
        QFETCH(int, maxFiles);
        QFETCH(int, currentFiles);
        QFETCH(int, totalFiles);
        QFETCH(int, maxSize);
        QFETCH(qint64, currentSize);
        QFETCH(int, progress);
        TPFtp p;
        p.MaxFiles = maxFiles;
        p.CurrentFiles = currentFiles;
        p.TotalFiles = totalFiles;
        p.MaxSize = maxSize;
        p.CurrentSize = currentSize;
        QCOMPARE(p.GetProgress(), progress);
    }

    void roundTripEachKind_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("web") << "Web";
        QTest::newRow("ftp") << "Ftp";
        QTest::newRow("news") << "Nntp";
    }

    // Saves a fully filled project of each kind to a file, checks the save progress reports, the
    // file permissions and the order of the top-level elements, then loads it back and compares
    // every field.
    void roundTripEachKind()
    {
        QFETCH(QString, type);
        ServicesScope services;
        QStringList captions;
        services.LogLines.clear();
        // Each report is kept as "caption done/total" so the whole sequence can be compared at
        // once.
        ProjectServices().SaveProgress = [&](const QString &caption, int done, int total) {
            captions << QStringLiteral("%1 %2/%3").arg(caption).arg(done).arg(total);
        };
        std::unique_ptr<TSProject> p = TSProject::Create(type);
        QVERIFY(p);
        fill(*p);
        const QString file = m_dir.filePath(type + QStringLiteral(".spf"));
        QString error;
        QVERIFY2(p->SaveToFile(file, &error), qPrintable(error));
        // The rest of the project is saved as step 3 of 3, with one report before and one after
        // (0/1, then 1/1). Steps 1 and 2 report through History and Queue rather than this hook,
        // which is why only step 3 is seen here.
        QCOMPARE(captions, QStringList({p->Name + QStringLiteral(" - 3/3 0/1"), p->Name + QStringLiteral(" - 3/3 1/1")}));
        QCOMPARE(p->History->Caption, p->Name + QStringLiteral(" - 1/3"));
        QCOMPARE(p->Queue->Caption, p->Name + QStringLiteral(" - 2/3"));
        // The file must be readable and writable by its owner only; a password is among the saved
        // fields.
        QCOMPARE(QFile::permissions(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                               | QFileDevice::WriteUser);

        XmlDocument doc;
        QVERIFY(doc.loadFromFile(file));
        QCOMPARE(doc.root()->name(), QStringLiteral("Project"));
        QCOMPARE(doc.root()->attribute(QStringLiteral("Type")), type);
        QStringList names;
        for (const XmlElement *c : doc.root()->children())
            names << c->name();
        // The common elements are written in this fixed order, each filled with a non-default
        // value so none is left out.
        QStringList expected{"Name", "MaxSize", "MaxFiles", "CurrentSize", "CurrentFiles", "MinFileSize",
                             "MaxFileSize", "MinDate", "MaxDate", "AcceptFormats", "DenyFormats", "Username",
                             "Password", "SavePath", "TotalFiles", "Status", "Priority", "SaveFiles",
                             "History", "Downloads", "StartPoints", "Queue", "Handlers"};
        // The news kind always writes its own two after the common ones; a
        // web project always adds its cookies and robots rules.
        if (type == QLatin1String("Nntp"))
            expected << "Binaries" << "Cyclic";
        if (type == QLatin1String("Web"))
            expected << QStringLiteral("Cookies") << QStringLiteral("Robots");
        QCOMPARE(names, expected);

        // Loading picks the project kind from the root's Type attribute and records the path it
        // was read from in File.
        std::unique_ptr<TSProject> q = TSProject::LoadFromFile(file, &error);
        QVERIFY2(q, qPrintable(error));
        QCOMPARE(q->TypeName(), type);
        QCOMPARE(q->File, file);
        QCOMPARE(q->Name, p->Name);
        QCOMPARE(q->MaxSize, p->MaxSize);
        QCOMPARE(q->MaxFiles, p->MaxFiles);
        QCOMPARE(q->CurrentSize, p->CurrentSize);
        QCOMPARE(q->CurrentFiles, p->CurrentFiles);
        QCOMPARE(q->MinFileSize, p->MinFileSize);
        QCOMPARE(q->MaxFileSize, p->MaxFileSize);
        // Dates are compared as QDateTime values, so a tiny floating-point difference in the day
        // number does not fail the test as long as the same moment comes back.
        QCOMPARE(DateCodec::fromDays(q->MinDate), DateCodec::fromDays(p->MinDate));
        QCOMPARE(DateCodec::fromDays(q->MaxDate), DateCodec::fromDays(p->MaxDate));
        QCOMPARE(q->AcceptFormats, p->AcceptFormats);
        QCOMPARE(q->DenyFormats, p->DenyFormats);
        QCOMPARE(q->Username, p->Username);
        QCOMPARE(q->Password, p->Password);
        QCOMPARE(q->SavePath, p->SavePath);
        QCOMPARE(q->TotalFiles, p->TotalFiles);
        QCOMPARE(q->Status, p->Status);
        QCOMPARE(q->Priority, p->Priority);
        QCOMPARE(q->SaveFiles, p->SaveFiles);
        QCOMPARE(q->StartPoints->Count(), 2);
        // Start point Ids are kept across save and load.
        QCOMPARE(q->StartPoints->GetItem(0)->Id, p->StartPoints->GetItem(0)->Id);
        QVERIFY(q->FindHandler(QStringLiteral("TSHLinks")));
        QVERIFY(q->FindHandler(QStringLiteral("TSHEmail")));
        // Only handlers that were added come back; a kind that was never added is not created by
        // loading.
        QVERIFY(!q->FindHandler(QStringLiteral("TSHFiles")));
        QCOMPARE(q->History->Count(), 1);
        QCOMPARE(q->History->GetItem(0)->Url, QStringLiteral("http://a.com/f.zip"));
        QCOMPARE(q->History->GetItem(0)->Date, p->History->GetItem(0)->Date);
        // The project's own Id is not taken from the file: the loaded copy gets a different one.
        QVERIFY(q->Id != p->Id);
    }

    // A freshly made web project writes only these elements. Name, sizes, counts, credentials and
    // TotalFiles at their defaults are left out, while dates, lists, status, priority and the
    // sub-lists always appear.
    void defaultsLeftOut()
    {
        TPWeb p;
        XmlElement element;
        p.SaveToXml(&element);
        QStringList names;
        for (const XmlElement *c : element.children())
            names << c->name();
        QCOMPARE(names, QStringList({"MinDate", "MaxDate", "AcceptFormats", "DenyFormats", "SavePath", "Status",
                                     "Priority", "SaveFiles", "History", "Downloads", "StartPoints", "Queue",
                                     "Handlers", "Cookies", "Robots"}));
        // An unset date is written as no date and read back as unset.
        QCOMPARE(element.childValue(QStringLiteral("MinDate")), QString());
        TPWeb q;
        // Set before loading so the check below shows that an empty MinDate element clears a value
        // already there rather than leaving it.
        q.MinDate = 45000;
        QVERIFY(q.LoadFromXml(&element));
        QCOMPARE(q.MinDate, 0.0);
        QCOMPARE(q.MaxDate, 0.0);
    }

    void loadsUnderSeveralLocales_data()
    {
        QTest::addColumn<QString>("savedUnder");
        QTest::addColumn<QString>("loadedUnder");
        QTest::newRow("en_US to de_DE") << "en_US" << "de_DE";
        QTest::newRow("fr_FR to ja_JP") << "fr_FR" << "ja_JP";
        QTest::newRow("ar_EG to C") << "ar_EG" << "C";
        QTest::newRow("en_GB to en_US") << "en_GB" << "en_US";
    }

    // Saves under one default locale and loads under another, so the date must not depend on
    // locale-formatted numbers or dates.
    void loadsUnderSeveralLocales()
    {
        QFETCH(QString, savedUnder);
        QFETCH(QString, loadedUnder);
        const QLocale previous;
        const QDateTime when(QDate(2025, 12, 31), QTime(23, 59, 58));
        TPNntp p;
        fill(p);
        p.MinDate = DateCodec::toDays(when);
        p.MaxDate = 0;
        const QString file = m_dir.filePath(QStringLiteral("locale.spf"));
        // QLocale::setDefault changes the locale for the whole process, so it is put back right
        // after loading, before the checks that could end the test.
        QLocale::setDefault(QLocale(savedUnder));
        QVERIFY(p.SaveToFile(file));
        QLocale::setDefault(QLocale(loadedUnder));
        QString error;
        std::unique_ptr<TSProject> q = TSProject::LoadFromFile(file, &error);
        QLocale::setDefault(previous);
        QVERIFY2(q, qPrintable(error));
        // The time 23:59:58 on the last day of a year must come back exactly, with no shift from
        // rounding or time zones.
        QCOMPARE(DateCodec::fromDays(q->MinDate), when);
        QCOMPARE(q->MaxDate, 0.0);
    }

    void loadRules()
    {
        // Returns a loaded web project, or nullptr if the XML does not parse or LoadFromXml
        // refuses it.
        const auto load = [](const QByteArray &xml) {
            XmlDocument doc;
            auto p = std::make_unique<TPWeb>();
            return doc.loadFromData(xml) && p->LoadFromXml(doc.root()) ? std::move(p) : nullptr;
        };
        // A stopped project reopens as waiting.
        QByteArray xml = ValidProject;
        xml.replace("<Status>2</Status>", "<Status>6</Status>");
        auto p = load(xml);
        QVERIFY(p);
        QCOMPARE(p->Status, quint8(psWaiting));
        // No status and no priority: neither is a state of the table.
        p = load(without(ValidProject, "<Status>", "</Status>"));
        QVERIFY(p);
        QCOMPARE(p->Status, quint8(psUnknown));
        QCOMPARE(p->Priority, quint8(255));
        // Missing dates count as unset; numbers that are not numbers as 0.
        xml = without(ValidProject, "<MinDate>", "</MaxDate>");
        // A non-numeric MaxFiles is read as 0 instead of failing the load, unlike a non-date
        // MinDate, which fails it (see brokenFilesMakeNothing).
        xml.replace("<Name>", "<MaxFiles>many</MaxFiles><Name>");
        p = load(xml);
        QVERIFY(p);
        QCOMPARE(p->MinDate, 0.0);
        QCOMPARE(p->MaxFiles, 0);
        QCOMPARE(p->Queue->Count(), 1);
    }

    // Each row is one defect that must make LoadFromFile return nothing and set an error: a
    // missing required element, a value of the wrong form, XML that does not parse, another root
    // element, an unknown project type, or an empty file.
    void brokenFilesMakeNothing_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("no SaveFiles") << without(ValidProject, "<SaveFiles>", "</SaveFiles>");
        QTest::newRow("SaveFiles not Boolean") << QByteArray(ValidProject).replace("<SaveFiles>-1", "<SaveFiles>yes");
        QTest::newRow("no Queue") << without(ValidProject, "<Queue>", "</Queue>");
        QTest::newRow("no StartPoints") << without(ValidProject, "<StartPoints>", "</StartPoints>");
        // Removes exactly "<Handlers/>", since from and to match at the same place.
        QTest::newRow("no Handlers") << without(ValidProject, "<Handlers/>", "<Handlers/>");
        QTest::newRow("start point without type") << QByteArray(ValidProject).replace(" Type=\"Http\"", "");
        QTest::newRow("date that is no date")
            << QByteArray(ValidProject).replace("<MinDate></MinDate>", "<MinDate>soon</MinDate>");
        QTest::newRow("not XML") << QByteArray("this is not <a project");
        QTest::newRow("other root") << QByteArray(ValidProject).replace("<Project ", "<Options ").replace("</Project>", "</Options>");
        QTest::newRow("unknown type") << QByteArray(ValidProject).replace("Type=\"Web\"", "Type=\"Gopher\"");
        QTest::newRow("empty file") << QByteArray();
    }

    // A failed load must also create no download through AddDownload, so a broken file leaves
    // nothing behind on the host.
    void brokenFilesMakeNothing()
    {
        QFETCH(QByteArray, xml);
        ServicesScope services;
        int made = 0;
        // Counts how many downloads the project asks the host to create while loading.
        ProjectServices().AddDownload = [&](const QString &url, TSProject *) -> TPluginDownload * {
            ++made;
            return new FakeDownload(url);
        };
        QString error;
        std::unique_ptr<TSProject> p = TSProject::LoadFromFile(write(QStringLiteral("broken.spf"), xml), &error);
        QVERIFY(!p);
        QVERIFY(!error.isEmpty());
        QCOMPARE(made, 0);

        // The same file, mended, loads and restores its download.
        std::unique_ptr<TSProject> good = TSProject::LoadFromFile(write(QStringLiteral("good.spf"), ValidProject));
        QVERIFY(good);
        QCOMPARE(made, 1);
    }

    // Downloads listed in the file are handed to the host one by one, keep their saved state,
    // follow the project's priority, are saved from their current state, and are freed with the
    // project.
    void downloadsAreRestoredAndKept()
    {
        ServicesScope services;
        bool freed = false;
        QStringList asked;
        // Returning nullptr for a "nobody" URL checks that a download the host refuses is skipped
        // and not stored.
        ProjectServices().AddDownload = [&](const QString &url, TSProject *) -> TPluginDownload * {
            asked << url;
            if (url.contains(QLatin1String("nobody")))
                return nullptr;
            auto *d = new FakeDownload(url);
            d->Freed = &freed;
            return d;
        };
        QByteArray xml = ValidProject;
        // The first download carries a Done attribute and a child element; both must reach the
        // download's State unchanged.
        xml.replace("<Download Url=\"http://a.com/x\"/>",
                    "<Download Url=\"http://a.com/x\" Done=\"42\"><Part From=\"0\"/></Download>"
                    "<Download Url=\"nobody://y\"/>");
        // With SaveFiles 0 the restored download is expected to have KeepInMemory set to 1.
        xml.replace("<SaveFiles>-1", "<SaveFiles>0");
        xml.replace("<Name>p</Name>", "<Name>p</Name><SavePath>/data/p/</SavePath><Priority>2</Priority>");
        auto p = std::make_unique<TPWeb>();
        XmlDocument doc;
        QVERIFY(doc.loadFromData(xml));
        QVERIFY(p->LoadFromXml(doc.root()));
        // Both URLs are asked for in file order, but only the accepted one is kept in Downloads.
        QCOMPARE(asked, QStringList({"http://a.com/x", "nobody://y"}));
        QCOMPARE(p->Downloads.size(), 1);
        auto *d = static_cast<FakeDownload *>(p->Downloads.first());
        QCOMPARE(d->Project, p.get());
        QCOMPARE(d->KeepInMemory, quint8(1));
        // Priority and SavePath come from the project as read from the file.
        QCOMPARE(d->Priority, quint8(2));
        QCOMPARE(d->SavePath, QStringLiteral("/data/p/"));
        XmlDocument state;
        QVERIFY(state.loadFromData(d->State));
        QCOMPARE(state.root()->attribute(QStringLiteral("Done")), QStringLiteral("42"));
        QVERIFY(state.root()->child(QStringLiteral("Part")));

        // SetPriority passes the new priority on to the existing download as well as the project.
        p->SetPriority(4);
        QCOMPARE(d->Priority, quint8(4));
        d->Speed = 300;
        QCOMPARE(p->GetSpeed(), qint64(300));
        QCOMPARE(p->GetWaitingCount(), 1);

        // Saving writes the state the download gives now; broken state is
        // left out rather than breaking the file.
        d->State = "<Download Url=\"http://a.com/x\" Done=\"99\"/>";
        auto *broken = new FakeDownload(QStringLiteral("http://a.com/z"));
        // A state that is not well-formed XML; saving must drop this download and log one line
        // instead of failing the whole save.
        broken->State = "<Download";
        p->Downloads.append(broken);
        XmlElement element;
        p->SaveToXml(&element);
        const XmlElement *downloads = element.child(QStringLiteral("Downloads"));
        QCOMPARE(downloads->childCount(), 1);
        // The saved element is the download's state at save time (Done 99), not the state read at
        // load (Done 42).
        QCOMPARE(downloads->childAt(0)->attribute(QStringLiteral("Done")), QStringLiteral("99"));
        QCOMPARE(services.LogLines.size(), 1);

        // Destroying the project must free its downloads, which FakeDownload reports through the
        // Freed flag.
        p.reset();
        QVERIFY(freed);
    }

    // Handler elements are matched to handler classes by element name: Emails to TSHEmail and
    // Links to TSHLinks. The unknown element is skipped and does not fail the load.
    void handlersKeptByClassName()
    {
        const QByteArray xml = QByteArray(ValidProject)
                                   .replace("<Handlers/>",
                                            "<Handlers><Emails><Email Value=\"a@b.com\" Page=\"http://a.com/\"/>"
                                            "</Emails><Unknown/><Links/></Handlers>");
        XmlDocument doc;
        QVERIFY(doc.loadFromData(xml));
        TPWeb p;
        QVERIFY(p.LoadFromXml(doc.root()));
        QCOMPARE(p.HandlerCount(), 2);
        QVERIFY(p.FindHandler(QStringLiteral("TSHEmail")));
        QVERIFY(p.FindHandler(QStringLiteral("TSHLinks")));
        // Each loaded handler points back to the project that owns it.
        QCOMPARE(p.FindHandler(QStringLiteral("TSHEmail"))->Project, &p);
        // A second handler of a class takes the place of the first.
        p.AddLinksHandler();
        QCOMPARE(p.HandlerCount(), 2);
        p.AddFilesHandler();
        p.AddNewsLinksHandler();

        XmlElement element;
        p.SaveToXml(&element);
        const XmlElement *handlers = element.child(QStringLiteral("Handlers"));
        QStringList names;
        for (const XmlElement *c : handlers->children())
            names << c->name();
        // Handlers are saved in this order, and the email handler keeps the address it was loaded
        // with.
        QCOMPARE(names, QStringList({"Emails", "Links", "Files", "NewsLinks"}));
        QCOMPARE(handlers->childAt(0)->childAt(0)->attribute(QStringLiteral("Value")), QStringLiteral("a@b.com"));
    }

    // SetValue with the key "history" records the given file in the project's history; any other
    // key adds nothing.
    void historyValueAddsAnItem()
    {
        const QString file = write(QStringLiteral("fetched.bin"), "12345");
        TPFtp p;
        p.SetValue(nullptr, QStringLiteral("other"), file);
        QCOMPARE(p.History->Count(), 0);
        p.SetValue(nullptr, QStringLiteral("history"), file);
        QCOMPARE(p.History->Count(), 1);
        QCOMPARE(p.History->GetItem(0)->Filename, file);
        // The size is read from the file on disk: "12345" is 5 bytes.
        QCOMPARE(p.History->GetItem(0)->Size, qint64(5));
    }

    // Changed notifies ProjectChanged under a guard, so a callback that changes the project again
    // is not re-entered.
    void changedIsGuarded()
    {
        ServicesScope services;
        TPWeb p;
        int calls = 0;
        ProjectServices().ProjectChanged = [&](TSProject *changed) {
            ++calls;
            QCOMPARE(changed, &p);
            QVERIFY(p.ChangeGuard);
            // This nested call happens while ChangeGuard is set, so it must not call the hook
            // again; calls stays at 1.
            p.Changed();  // a view that reacts by changing the project again
        };
        p.AddBytes(10);
        QCOMPARE(calls, 1);
        QCOMPARE(p.CurrentSize, qint64(10));
        // The guard is cleared once the outer notification returns, so later changes are reported
        // again.
        QVERIFY(!p.ChangeGuard);

        // Completed meanwhile: silent for good.
        ProjectServices().ProjectChanged = [&](TSProject *) { p.Status = psCompleted; };
        p.Changed();
        QVERIFY(p.ChangeGuard);
        ProjectServices().ProjectChanged = [&](TSProject *) { ++calls; };
        p.Changed();
        QCOMPARE(calls, 1);
    }

    // Builds a save folder with an empty chain, a folder holding a file, folders holding a working
    // and a broken link, a hidden chain, and a link to a folder outside, then checks what
    // RemoveEmptyFolders deletes.
    void removeEmptyFolders()
    {
        QTemporaryDir tmp;
        const QString save = tmp.filePath(QStringLiteral("save"));
        const QString outside = tmp.filePath(QStringLiteral("outside"));
        QDir d;
        for (const QString &path : {save + "/a/b/c", save + "/d", save + "/e", save + "/g", save + "/.hidden/x",
                                    outside + "/x"})
            QVERIFY(d.mkpath(path));
        // write puts the file in the shared folder, so it is then moved into the save tree.
        QVERIFY(write(QStringLiteral("f.txt"), "x").size());
        QVERIFY(QFile::rename(m_dir.filePath(QStringLiteral("f.txt")), save + "/d/f.txt"));
        QVERIFY(QFile::link(outside, save + "/e/to-outside"));
        QVERIFY(QFile::link(tmp.filePath(QStringLiteral("nowhere")), save + "/g/broken"));
        QVERIFY(QFile::link(outside, save + "/h"));

        TPWeb p;
        p.SavePath = save;
        // Folders reached through a link or lying outside are left alone.
        p.RemoveEmptyFolders(save + "/h");
        p.RemoveEmptyFolders(outside);
        p.RemoveEmptyFolders(save + "/../outside");
        QVERIFY(QFileInfo::exists(outside + "/x"));

        // Cleaning the save folder removes empty chains, hidden ones too, keeps folders holding a
        // file or any link, broken or not, and never removes the save folder itself.
        p.RemoveEmptyFolders(save);
        QVERIFY(!QFileInfo::exists(save + "/a"));
        QVERIFY(!QFileInfo::exists(save + "/.hidden"));
        QVERIFY(QFileInfo::exists(save + "/d/f.txt"));
        QVERIFY(QFileInfo(save + "/e/to-outside").isSymLink());
        QVERIFY(QFileInfo(save + "/g/broken").isSymLink());
        QVERIFY(QFileInfo(save + "/h").isSymLink());
        QVERIFY(QFileInfo::exists(outside + "/x"));
        QVERIFY(QFileInfo::exists(save));

        // A tree that is empty all through goes, its top included.
        QVERIFY(d.mkpath(save + "/d/empty/deeper"));
        // Called on a folder below the save folder that is empty all through, the folder itself
        // goes as well, while its parent stays.
        p.RemoveEmptyFolders(save + "/d/empty");
        QVERIFY(!QFileInfo::exists(save + "/d/empty"));
        QVERIFY(QFileInfo::exists(save + "/d"));

        // A save folder that is itself a link is cleaned, and stays.
        const QString linked = tmp.filePath(QStringLiteral("linked"));
        QVERIFY(QFile::link(outside, linked));
        p.SavePath = linked;
        // When SavePath is a link, cleaning through it removes the empty folder in the target,
        // keeps the target folder and keeps the link.
        p.RemoveEmptyFolders(linked);
        QVERIFY(!QFileInfo::exists(outside + "/x"));
        QVERIFY(QFileInfo(outside).isDir());
        QVERIFY(QFileInfo(linked).isSymLink());
    }

    // A save folder that is the home folder is cleaned of empty subfolders but never removed
    // itself; and a project without a SavePath removes nothing.
    void removeEmptyFoldersSparesHome()
    {
        QTemporaryDir tmp;
        const QString home = tmp.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home + "/empty"));
        const QByteArray previous = qgetenv("HOME");
        // HOME is pointed at the test folder only for the call and restored before the checks, so
        // a failing check cannot leave it changed.
        qputenv("HOME", home.toUtf8());
        TPWeb p;
        p.SavePath = home;
        p.RemoveEmptyFolders(home);
        qputenv("HOME", previous);
        QVERIFY(!QFileInfo::exists(home + "/empty"));
        QVERIFY(QFileInfo::exists(home));

        // No save folder: nothing at all.
        TPWeb none;
        QVERIFY(QDir().mkpath(home + "/empty"));
        // SavePath is empty on a new project, so even the home folder's empty subfolder is left in
        // place.
        none.RemoveEmptyFolders(home);
        QVERIFY(QFileInfo::exists(home + "/empty"));
    }

    // The file is written with the long lists streamed item by item: it must
    // hold the very bytes of the whole tree, and the save progress keeps its
    // order (history, queue, then the rest).
    void longListsWrittenAsTheWholeTree()
    {
        ServicesScope services;
        TPWeb p;
        fill(p);
        auto *links = static_cast<TSHLinks *>(p.FindHandler(QStringLiteral("TSHLinks")));
        for (int i = 0; i < 300; ++i) {
            TSHistoryItem *item = p.History->Add();
            item->Url = QStringLiteral("http://a.com/p%1.html?x=1&y=\"2\"").arg(i);
            item->Filename = QStringLiteral("/data/grab/a.com/p%1.html").arg(i);
            item->LevelIn = i % 3;
            auto queued = std::make_unique<TSQueueItem>();
            queued->SetUrl(QStringLiteral("http://a.com/q%1.html").arg(i));
            queued->Referer = QStringLiteral("http://a.com/");
            p.Queue->Add(std::move(queued));
            links->AddLink(QStringLiteral("http://a.com/l%1 <b>").arg(i));
        }
        QStringList captions;
        // Keeps one entry per save step, found by the last three characters of the caption (such
        // as "1/3"), and updates it only with the final report where done equals total. The result
        // is one line per step with its final count.
        const auto progress = [&](const QString &caption, int done, int total) {
            const QString step = caption.right(3);
            if (captions.isEmpty() || !captions.constLast().startsWith(step))
                captions << QStringLiteral("%1 %2/%3").arg(step).arg(done).arg(total);
            else if (done == total)
                captions.last() = QStringLiteral("%1 %2/%3").arg(step).arg(done).arg(total);
        };
        ProjectServices().SaveProgress = progress;
        // History reports its progress through its own host hook, so both hooks get the same
        // collector.
        HistoryHost().SaveProgress = progress;
        const QString file = m_dir.filePath(QStringLiteral("long.spf"));
        QString error;
        const bool saved = p.SaveToFile(file, &error);
        HistoryHost().SaveProgress = nullptr;
        QVERIFY2(saved, qPrintable(error));
        // Step 1 counts 301 history items (1 from fill plus 300), step 2 the 300 queued items,
        // step 3 the rest as one unit.
        QCOMPARE(captions, QStringList({"1/3 301/301", "2/3 300/300", "3/3 1/1"}));

        // The same project saved as one tree in memory; the file written item by item must match
        // it byte for byte.
        XmlDocument whole(QStringLiteral("Project"));
        p.SaveToXml(whole.root());
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        QCOMPARE(bytes, whole.saveToData());
        // In text, "<" is escaped as "&lt;" while ">" is written as is.
        QVERIFY(bytes.contains("http://a.com/l299 &lt;b>"));

        // What was written item by item reads back.
        std::unique_ptr<TSProject> back = TSProject::LoadFromFile(file, &error);
        QVERIFY2(back, qPrintable(error));
        // Counts include the history entry from fill; the queue and the links handler get only the
        // 300 added in the loop.
        QCOMPARE(back->History->Count(), 301);
        QCOMPARE(back->Queue->Count(), 300);
        QCOMPARE(static_cast<TSHLinks *>(back->FindHandler(QStringLiteral("TSHLinks")))->Count(), 300);
    }

    // SaveToFile reports failure through its result and fills the error text for an empty path and
    // for a folder that does not exist. With no path at all it saves to the project's File.
    void saveErrorsReachTheCaller()
    {
        TPWeb p;
        QString error;
        QVERIFY(!p.SaveToFile(QString(), &error));
        QVERIFY(!error.isEmpty());
        error.clear();
        QVERIFY(!p.SaveToFile(m_dir.filePath(QStringLiteral("missing/dir/p.spf")), &error));
        QVERIFY(!error.isEmpty());
        p.File = m_dir.filePath(QStringLiteral("own.spf"));
        QVERIFY(p.SaveToFile());
        QVERIFY(QFile::exists(p.File));
    }
};

// Builds a test main that needs no GUI; the moc include below is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestProject)
#include "tst_project.moc"
