/*
 * Tests TPNntp with no server involved. Listing downloads carry a message's header values as
 * download values and report the message through SetValue with a reference. The tests then drain
 * the "news" queue, read the email handler, or check the start points. They cover part handling
 * with Binaries on and off, size limits across parts, author address extraction, maxid tracking,
 * queuing of groups over cyclic passes, and how Binaries and Cyclic are stored.
 */
#include "common/fakedownload.h"
#include "common/servicesscope.h"
#include "core/engine/hemail.h"
#include "core/engine/pnntp.h"
#include "core/engine/queue.h"
#include "core/engine/startpoint.h"
#include "base/xmldocument.h"

#include <QTest>

namespace {

// A listing download of group with the header values of its current message.
FakeDownload *listing(const QString &url, const QString &subject, const QString &author = QString())
{
    // The project reads the subject and author from these download values, not from the reported
    // reference.
    auto *d = new FakeDownload(url);
    d->Values.insert(QStringLiteral("subject"), subject);
    d->Values.insert(QStringLiteral("author"), author);
    return d;
}

// part and parts are taken from the queued item's Index and Parts fields.
struct Queued
{
    QString url;
    QString subject;
    int part;
    int parts;
};

QList<Queued> drain(TSQueue &queue)
{
    QList<Queued> out;
    while (auto item = queue.Take(QStringLiteral("news")))
        out.append({item->Url, item->Subject, item->Index, item->Parts});
    return out;
}

} // namespace

class TestNewsProject : public QObject
{
    Q_OBJECT

private slots:
    void messagesQueued_data()
    {
        QTest::addColumn<bool>("binaries");
        QTest::addColumn<QStringList>("queued");
        // With binaries off only the first part of a post is queued, while with binaries on every
        // part is. "plain" has no part marker and shows as 0/0. TotalFiles is 3 in both cases.
        QTest::newRow("binaries off") << false << QStringList{"pic 1/3", "plain 0/0"};
        QTest::newRow("binaries on") << true << QStringList{"pic 1/3", "pic 2/3", "plain 0/0"};
    }

    // Every reported message counts; only the wanted ones are queued, with
    // the subject cleaned of its part marker and the part fields set.
    void messagesQueued()
    {
        QFETCH(bool, binaries);
        QFETCH(QStringList, queued);
        ServicesScope services;
        TPNntp p;
        p.Binaries = binaries;
        const QList<QPair<QString, QString>> messages = {
            {"pic (1/3)", "10"}, {"pic (2/3)", "11"}, {"plain", "12"}};
        for (const auto &[subject, reference] : messages) {
            FakeDownload *d = listing(QStringLiteral("news://h/alt.test"), subject);
            p.SetValue(d, QStringLiteral("newsmessage"), reference);
            d->Free();
        }
        QCOMPARE(p.TotalFiles, 3);
        QStringList found;
        for (const Queued &q : drain(*p.Queue)) {
            // The subject is compared after trimming, so no space left where the marker stood
            // affects the match.
            found << QStringLiteral("%1 %2/%3").arg(q.subject.trimmed()).arg(q.part).arg(q.parts);
            QVERIFY(q.url.startsWith(QLatin1String("news://h/alt.test/1")));
        }
        // The queue's own order (binaries first) is not at stake here.
        found.sort();
        QCOMPARE(found, queued);
    }

    void authors_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QStringList>("recorded");
        // The address inside angle brackets is recorded, and a bare address is kept as it is.
        QTest::newRow("name and address") << "Ann Poster <ann@h.org>" << QStringList{"ann@h.org"};
        QTest::newRow("bare address") << "bob@h.org" << QStringList{"bob@h.org"};
        // Without an at sign nothing is recorded, and a bracket never closed leaves the whole text
        // as the name.
        QTest::newRow("no at sign") << "Anonymous <nobody>" << QStringList{};
        QTest::newRow("bracket never closed") << "x <y@h.org" << QStringList{"x <y@h.org"};
    }

    // The size limits apply to posts: one part's size from the overview,
    // times the parts of the post.
    void sizeLimits_data()
    {
        QTest::addColumn<int>("minSize");
        QTest::addColumn<int>("maxSize");
        QTest::addColumn<QStringList>("queued");
        // Per-part size times parts: small is 200, big is 5000, and "parts" is 400 × 3 = 1200.
        // "unknown" has no size and passes every limit.
        QTest::newRow("no limits") << 0 << 0 << QStringList{"small", "big", "parts", "unknown"};
        // A 1000-byte maximum keeps small (200) and drops big (5000) and parts (1200).
        QTest::newRow("at most 1000 bytes") << 0 << 1000 << QStringList{"small", "unknown"};
        // A 500-byte minimum drops small (200) and keeps big and parts (1200).
        QTest::newRow("more than 500 bytes") << 500 << 0 << QStringList{"big", "parts", "unknown"};
    }
    void sizeLimits()
    {
        QFETCH(int, minSize);
        QFETCH(int, maxSize);
        QFETCH(QStringList, queued);
        ServicesScope services;
        TPNntp p;
        p.Binaries = true;
        p.MinFileSize = minSize;
        p.MaxFileSize = maxSize;
        const QList<QPair<QString, QString>> messages = {
            {"small", "200"}, {"big", "5000"}, {"parts (1/3)", "400"}, {"unknown", ""}};
        int reference = 0;
        for (const auto &[subject, size] : messages) {
            FakeDownload *d = listing(QStringLiteral("news://h/alt.test"), subject);
            d->Values.insert(QStringLiteral("size"), size);
            p.SetValue(d, QStringLiteral("newsmessage"), QString::number(++reference));
            d->Free();
        }
        QStringList found;
        for (const Queued &q : drain(*p.Queue))
            found << q.subject.trimmed();
        // The queue's own order is not at stake here.
        found.sort();
        queued.sort();
        QCOMPARE(found, queued);
        // All four messages count, whether queued or not.
        QCOMPARE(p.TotalFiles, 4);
    }

    void authors()
    {
        QFETCH(QString, author);
        QFETCH(QStringList, recorded);
        ServicesScope services;
        TPNntp p;
        auto *emails = dynamic_cast<TSHEmail *>(p.AddEmailHandler());
        FakeDownload *d = listing(QStringLiteral("news://h/g/"), QStringLiteral("s"), author);
        p.SetValue(d, QStringLiteral("newsmessage"), QStringLiteral("7"));
        d->Free();
        QStringList found;
        for (const TEmail &e : emails->Emails) {
            found << e.Name;
            // Each address records the listing address as the page it came from.
            QCOMPARE(e.Page, QStringLiteral("news://h/g/"));
        }
        QCOMPARE(found, recorded);
        QVERIFY(!emails->Download);
        // A listing address ending with "/" gets no second one.
        QCOMPARE(p.Queue->Take(QStringLiteral("news"))->Url, QStringLiteral("news://h/g/7"));
    }

    void maxId()
    {
        ServicesScope services;
        TPNntp p;
        TNStartPoint *group = p.StartPoints->AddNntp();
        group->Address = QStringLiteral("news://h/alt.test");
        TNStartPoint *other = p.StartPoints->AddNntp();
        other->Address = QStringLiteral("news://h/other");
        FakeDownload *d = new FakeDownload(QStringLiteral("news://h/alt.test"));
        // maxid goes to the start point whose address equals the download's URL; the other keeps
        // -1.
        p.SetValue(d, QStringLiteral("maxid"), QStringLiteral("1234"));
        QCOMPARE(group->LastHeader, 1234);
        QCOMPARE(other->LastHeader, -1);
        // A value that is not a number stores 0.
        p.SetValue(d, QStringLiteral("maxid"), QStringLiteral("many"));
        QCOMPARE(group->LastHeader, 0);
        // A group name differing only in case matches no start point, so the 0 stays.
        d->SetUrl(QStringLiteral("news://h/ALT.test"));
        p.SetValue(d, QStringLiteral("maxid"), QStringLiteral("99"));
        QCOMPARE(group->LastHeader, 0);
        d->Free();
    }

    // Groups are listed from their last message, once while one is being
    // fetched; a cyclic project lists them all again after its rest.
    void groupsQueued()
    {
        ServicesScope services;
        // The clock is fixed and advanced by hand, so the rest between passes can be stepped
        // through.
        QDateTime now(QDate(2026, 12, 14), QTime(12, 0));
        ProjectServices().Now = [&] { return now; };
        TPNntp p;
        p.Cyclic = true;
        TNStartPoint *a = p.StartPoints->AddNntp();
        a->Address = QStringLiteral("news://h/a");
        a->Status = 1;
        // LastHeader 41 shows that the listing starts from the last message known, carried as the
        // item's LevelIn.
        a->LastHeader = 41;
        TNStartPoint *b = p.StartPoints->AddNntp();
        b->Address = QStringLiteral("news://h/b");
        b->Status = 1;
        // A download of b is running, so b is not listed in this pass.
        p.Downloads.append(new FakeDownload(QStringLiteral("news://h/b")));

        p.Execute();
        QCOMPARE(p.TotalFiles, 1);
        // Once listed, a moves to status 5, while b keeps 1.
        QCOMPARE(a->Status, 5);
        QCOMPARE(b->Status, 1);
        auto item = p.Queue->Take(QStringLiteral("news"));
        QCOMPARE(item->Url, a->Address);
        QCOMPARE(item->LevelIn, 41);
        QVERIFY(!p.Queue->Take(QStringLiteral("news")));
        p.Downloads.takeFirst()->Free();

        // The pass ends: the project stays running and rests.
        p.Status = psRunning;
        // A cyclic project doesn't complete at the end of a pass; it stays running and starts its
        // rest.
        p.SetStatus(psCompleted);
        QCOMPARE(p.Status, quint8(psRunning));
        p.Execute();  // b is still new, so it is listed now
        QVERIFY(p.Queue->Take(QStringLiteral("news")));
        // Called again at once, nothing is listed while the project rests.
        p.Execute();
        QCOMPARE(p.Queue->Count(), 0);
        now = now.addSecs(30);
        p.Execute();
        // Thirty seconds on, both groups are listed again, and TotalFiles reaches 1 + 1 + 2 = 4.
        QCOMPARE(p.Queue->Count(), 2);
        QCOMPARE(p.TotalFiles, 4);

        // Not cyclic: nothing is listed twice, and the project completes.
        // A new project is not cyclic.
        TPNntp once;
        QVERIFY(!once.Cyclic);
        TNStartPoint *c = once.StartPoints->AddNntp();
        c->Address = QStringLiteral("news://h/c");
        // c is given status 5, as a had after its listing, so a project that is not cyclic lists
        // nothing and can complete.
        c->Status = 5;
        once.Execute();
        QCOMPARE(once.Queue->Count(), 0);
        once.SetStatus(psCompleted);
        QCOMPARE(once.Status, quint8(psCompleted));
    }

    void storedForm()
    {
        ServicesScope services;
        // A new project fetches no binaries and is not cyclic.
        TPNntp p;
        QVERIFY(!p.Binaries);
        QVERIFY(!p.Cyclic);
        p.Name = QStringLiteral("News");
        p.SavePath = QStringLiteral("/tmp/news");
        XmlElement saved;
        p.SaveToXml(&saved);
        // Both flags are written as "0" when off.
        QCOMPARE(saved.childValue(QStringLiteral("Binaries")), QStringLiteral("0"));
        QCOMPARE(saved.childValue(QStringLiteral("Cyclic")), QStringLiteral("0"));
        TPNntp q;
        QVERIFY(q.LoadFromXml(&saved));
        QVERIFY(!q.Binaries);
        QVERIFY(!q.Cyclic);
        // Missing elements read as on.
        saved.removeChild(saved.child(QStringLiteral("Binaries")));
        saved.removeChild(saved.child(QStringLiteral("Cyclic")));
        TPNntp r;
        // Both flags are set false before loading, so reading them as true can only come from the
        // missing elements.
        r.Binaries = r.Cyclic = false;
        QVERIFY(r.LoadFromXml(&saved));
        QVERIFY(r.Binaries);
        QVERIFY(r.Cyclic);
    }
};

QTEST_GUILESS_MAIN(TestNewsProject)
#include "tst_pnntp.moc"
