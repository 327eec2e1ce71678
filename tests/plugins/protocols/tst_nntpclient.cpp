/*
 * Qt Test suite for the NNTP client plugin, run against a local test server started once for the
 * whole run. It covers reply parsing, session failures, the group list and its file, overview
 * lines and dates, yEnc and uuencode decoding, and the post store that joins decoded parts into
 * files. The Conversation helper owns one NntpSession: run opens it with the given settings, hands
 * it the start callback, and spins an event loop until done(), the failed signal or a backstop
 * timer ends it. block and bodies build on run to collect one command's block or a series of
 * article bodies. Tests then feed those lines to the parsers, to decodeParts or to NntpPostStore.
 */
#include "common/nntptestserver.h"
#include "plugins/protocols/nntp/articledecoder.h"
#include "plugins/protocols/nntp/grouplist.h"
#include "plugins/protocols/nntp/overview.h"
#include "plugins/protocols/nntp/poststore.h"
#include "plugins/protocols/nntp/session.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Runs one conversation with the test server to its end or its failure.
struct Conversation
{
    // The session under test; loop keeps run blocked until one of the three exits quits it.
    NntpSession session;
    QEventLoop loop;
    // error and retryable are written only by the failed handler, and finished only by done(), so
    // run's result separates a normal end from a failure or timeout.
    QString error;
    bool retryable = false;
    bool finished = false;
    // Copied into settings.maxSpeed on each run; 0 by default, speedLimit sets it before running.
    qint64 speed = 0;

    Conversation()
    {
        // Records the message and the retry flag, then ends the loop; finished stays false, so run
        // reports failure.
        QObject::connect(&session, &NntpSession::failed, [this](const QString &e, bool again) {
            error = e;
            retryable = again;
            loop.quit();
        });
    }
    // Callbacks call this once the conversation has reached its end; finished is set first so run
    // returns true even though the session is closed here.
    void done()
    {
        finished = true;
        session.close();
        loop.quit();
    }
    // start is passed to open rather than called here. The 10 s session timeout handles a silent
    // server; the 30 s single-shot timer is a backstop that quits the loop with finished still
    // false. Because the timer's context is loop, it cannot fire after this Conversation is gone.
    bool run(quint16 port, std::function<void()> start, const QString &user = {}, const QString &pass = {})
    {
        NntpSession::Settings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = port;
        settings.user = user;
        settings.password = pass;
        settings.timeoutMs = 10000;
        settings.maxSpeed = speed;
        session.open(settings, std::move(start));
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        // Returns when done(), the failed handler or the timer calls quit.
        loop.exec();
        return finished;
    }
    // The lines of one command's block, after selecting group when one is given.
    QList<QByteArray> block(quint16 port, const QByteArray &group, const QByteArray &line, int code)
    {
        QList<QByteArray> lines;
        // lines is captured by reference; that holds because run does not return until the loop
        // has ended, well before block returns.
        auto ask = [this, line, code, &lines] {
            // The line handler returns true to keep the transfer going; the completion callback
            // ends the conversation whatever the final reply code is.
            session.commandWithBlock(line, code, [&lines](const QByteArray &l) { lines.append(l); return true; },
                                     [this](const NntpReply &) { done(); });
        };
        run(port, [this, group, ask] {
            // With no group the command goes out at once, as for LIST. Otherwise GROUP is sent
            // first and the command follows, whatever GROUP answered.
            if (group.isEmpty())
                ask();
            else
                session.command("GROUP " + group, [ask](const NntpReply &) { ask(); });
        });
        return lines;
    }
    // Fetches the bodies of articles of a group, in order.
    QList<QList<QByteArray>> bodies(quint16 port, const QByteArray &group, const QList<int> &numbers)
    {
        QList<QList<QByteArray>> result;
        // A shared pointer lets the lambda call itself from the completion callback of the
        // previous BODY. The lambda also holds that pointer, which is why it is cleared after run
        // returns.
        auto next = std::make_shared<std::function<void(int)>>();
        *next = [this, numbers, &result, next](int i) {
            // Index equal to the count means every article has been fetched; an empty list ends
            // right after GROUP.
            if (i == numbers.size()) {
                done();
                return;
            }
            // An empty entry is added before BODY is sent so the line handler can append to
            // result.last(); a failed body leaves a partial entry behind.
            result.append(QList<QByteArray>());
            session.commandWithBlock("BODY " + QByteArray::number(numbers[i]), 222,
                                     [&result](const QByteArray &line) { result.last().append(line); return true; },
                                     [this, i, next](const NntpReply &reply) {
                                         // Any reply other than 222 rejects the session with the
                                         // code as its text, which the caller sees as a failed
                                         // run.
                                         if (reply.code != 222)
                                             session.reject(QString::number(reply.code));
                                         else
                                             (*next)(i + 1);
                                     });
        };
        // The GROUP reply is ignored and fetching starts at index 0.
        run(port, [this, group, next] {
            session.command("GROUP " + group, [next](const NntpReply &) { (*next)(0); });
        });
        *next = nullptr;
        return result;
    }
};

// Decodes each part in order, passing true as the second argument for every part after the first.
// Every section's data is appended to joined and every section is collected. For example, three
// parts with one section each give three sections, and joined holds their data end to end.
DecodedArticle decodeParts(const QList<QList<QByteArray>> &parts, QByteArray *joined)
{
    DecodedArticle all;
    for (int i = 0; i < parts.size(); ++i) {
        const DecodedArticle a = ArticleDecoder::decode(parts[i], i > 0);
        for (const DecodedSection &s : a.sections)
            *joined += s.data;
        all.sections += a.sections;
    }
    return all;
}

} // namespace

class TestNntpClient : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests; login starts its own server that requires authentication.
    NntpTestServer m_server;

private slots:
    void initTestCase()
    {
        // A failure in initTestCase stops Qt Test from running any other test function.
        QVERIFY(m_server.start());
    }

    // A code is taken only when the first token is exactly three digits; letters, four digits or
    // an empty line give 0.
    void replyParsing_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("code");
        QTest::newRow("group") << QByteArray("211 5 1 5 alt.test") << 211;
        QTest::newRow("bare") << QByteArray("205") << 205;
        QTest::newRow("letters") << QByteArray("2x1 nonsense") << 0;
        QTest::newRow("four digits") << QByteArray("2111 x") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
    }
    void replyParsing()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, code);
        QCOMPARE(NntpReply::parse(line).code, code);
    }

    void listAndGroupListFile()
    {
        Conversation c;
        QList<NntpGroupEntry> groups;
        // LIST needs no group and answers 215; each block line must parse into one entry.
        for (const QByteArray &line : c.block(m_server.port(), {}, "LIST", 215)) {
            NntpGroupEntry e;
            QVERIFY(NntpGroupList::parseListLine(line, &e));
            groups.append(e);
        }
        // Checked after parsing, because lines collected before a failure are still returned.
        QVERIFY2(c.finished, qPrintable(c.error));
        QCOMPARE(groups.size(), 9);
        QCOMPARE(groups[0].name, QByteArray("alt.test"));
        QCOMPARE(groups[0].posts, 50);
        QCOMPARE(groups[2].name, QByteArray("alt.empty"));
        QCOMPARE(groups[2].posts, 0);

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("list.grp"));
        QString error;
        QVERIFY(NntpGroupList::write(file, groups, &error));
        QCOMPARE(NntpGroupList::read(file).size(), 9);
        // A file cut inside its last record gives the records before it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Cutting 3 bytes breaks the last record, so read keeps the 8 before it and drops the
        // ninth.
        QVERIFY(f.resize(f.size() - 3));
        f.close();
        const QList<NntpGroupEntry> back = NntpGroupList::read(file);
        QCOMPARE(back.size(), 8);
        QCOMPARE(back[1].name, QByteArray("alt.binaries.test"));
        QCOMPARE(back[1].posts, 12);

        // Names come back as the server sent them, so that a later list
        // finds them known, in whatever encoding they are.
        const QList<NntpGroupEntry> named = {{QByteArray("fr.comp.\xe9t\xe9"), 3},
                                             {QByteArray("de.t\xc3\xa4glich"), 4}};
        // The names hold non-ASCII bytes in two encodings and must be written and read back byte
        // for byte.
        QVERIFY(NntpGroupList::write(file, named, &error));
        const QList<NntpGroupEntry> read = NntpGroupList::read(file);
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[0].name, named[0].name);
        QCOMPARE(read[1].name, named[1].name);
        QCOMPARE(read[1].posts, 4);
    }

    void login()
    {
        NntpTestServer secured;
        // Started with arguments that make the server require this user and password.
        QVERIFY(secured.start({QStringLiteral("--auth"), QStringLiteral("joe:s3cret")}));
        Conversation good;
        NntpReply reply;
        // Succeeds only if login passes, the start callback runs and GROUP answers 211.
        QVERIFY2(good.run(secured.port(), [&] {
            good.session.command("GROUP alt.test", [&](const NntpReply &r) { reply = r; good.done(); });
        }, QStringLiteral("joe"), QStringLiteral("s3cret")), qPrintable(good.error));
        QCOMPARE(reply.code, 211);

        Conversation bad;
        QStringList log;
        connect(&bad.session, &NntpSession::logLine, this, [&](const QString &l) { log << l; });
        // run returns false, so failed fired and the start callback's done() was never reached;
        // the error carries 481 and is not retryable.
        QVERIFY(!bad.run(secured.port(), [&] { bad.done(); }, QStringLiteral("joe"), QStringLiteral("wrong")));
        QVERIFY(bad.error.contains(QLatin1String("481")));
        QVERIFY(!bad.retryable);
        // Neither the login nor the password reaches the log.
        const QString text = log.join(QLatin1Char('\n'));
        // The user name is masked in the logged command, and the password never appears.
        QVERIFY(text.contains(QLatin1String("AUTHINFO USER ****")));
        QVERIFY(!text.contains(QLatin1String("wrong")));
        QVERIFY(!text.contains(QLatin1String("joe")));
    }

    void brokenAnswers()
    {
        Conversation broken;
        // The server gives an answer for this group that does not parse as a reply; the failure is
        // not retryable.
        QVERIFY(!broken.run(m_server.port(), [&] {
            broken.session.command("GROUP alt.broken", [&](const NntpReply &) { broken.done(); });
        }));
        QVERIFY(broken.error.contains(QLatin1String("no valid reply")));
        QVERIFY(!broken.retryable);

        // The server drops the connection halfway through the article.
        Conversation dropped;
        int lines = 0;
        // BODY 12 is cut off partway, so some lines arrive before the error, and that failure is
        // retryable.
        QVERIFY(!dropped.run(m_server.port(), [&] {
            dropped.session.command("GROUP alt.binaries.test", [&](const NntpReply &) {
                dropped.session.commandWithBlock("BODY 12", 222, [&](const QByteArray &) { ++lines; return true; },
                                                 [&](const NntpReply &) { dropped.done(); });
            });
        }));
        QVERIFY(lines > 0);
        QVERIFY(!dropped.error.isEmpty());
        QVERIFY(dropped.retryable);

        // Nobody listens on a closed port.
        QTcpServer probe;
        // Binding a free port and then closing it gives a port where the connection is refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closed = probe.serverPort();
        probe.close();
        Conversation refused;
        QVERIFY(!refused.run(closed, [&] { refused.done(); }));
        QVERIFY(!refused.error.isEmpty());
    }

    void handlerCanStopTransfer()
    {
        Conversation c;
        int lines = 0;
        // The handler rejects and returns false on the tenth line. The count stays at exactly 10,
        // so no line is delivered after false, and the error is the reject text.
        QVERIFY(!c.run(m_server.port(), [&] {
            c.session.command("GROUP alt.test", [&](const NntpReply &) {
                c.session.commandWithBlock("XOVER 1-", 224,
                                           [&](const QByteArray &) {
                                               if (++lines < 10)
                                                   return true;
                                               c.session.reject(QStringLiteral("cap"));
                                               return false;
                                           },
                                           [&](const NntpReply &) { c.done(); });
            });
        }));
        QCOMPARE(c.error, QStringLiteral("cap"));
        QCOMPARE(lines, 10);
    }

    void overview()
    {
        Conversation c;
        QList<NntpHeader> headers;
        // The range 110-112 gives three lines; the middle one is checked field by field.
        for (const QByteArray &line : c.block(m_server.port(), "alt.test", "XOVER 110-112", 224)) {
            NntpHeader h;
            QVERIFY(NntpHeader::parse(line, &h));
            headers.append(h);
        }
        QVERIFY2(c.finished, qPrintable(c.error));
        QCOMPARE(headers.size(), 3);
        const NntpHeader &h = headers[1];
        QCOMPARE(h.index, 111);
        QCOMPARE(h.subject, QStringLiteral("Message number 111"));
        QCOMPARE(h.author, QStringLiteral("Tester <tester@example.com>"));
        QCOMPARE(h.id, QStringLiteral("<111.alt.test@test.invalid>"));
        QCOMPARE(h.reference, QStringLiteral("<110.alt.test@test.invalid>"));
        QCOMPARE(h.lines, 3);
        QVERIFY(h.size > 0);
        QCOMPARE(h.date, QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC));
    }

    void overviewLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("subject");
        // A line with only a number and a subject is valid; the date stays invalid, as
        // overviewLines checks for every valid row.
        QTest::newRow("short") << QByteArray("7\tOnly a subject") << true << "Only a subject";
        QTest::newRow("no number") << QByteArray("x\tSubject\ta\t") << false << "";
        QTest::newRow("negative") << QByteArray("-4\tSubject") << false << "";
        // The single-byte form and the UTF-8 form must give the same subject.
        QTest::newRow("latin1") << QByteArray("8\tCaf\xe9") << true << QString::fromUtf8("Café");
        QTest::newRow("utf8") << QByteArray("9\tCaf\xc3\xa9") << true << QString::fromUtf8("Café");
        // Carriage return and the 0x01 byte each become a space: "a\rb\x01" gives "a b ".
        QTest::newRow("control") << QByteArray("9\ta\rb\x01") << true << "a b ";
    }
    void overviewLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        QFETCH(QString, subject);
        NntpHeader h;
        QCOMPARE(NntpHeader::parse(line, &h), valid);
        if (valid) {
            QCOMPARE(h.subject, subject);
            QVERIFY(!h.date.isValid());
        }
    }

    void dates_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QDateTime>("expected");
        // Every valid row is the same instant. 12:00 at +0200 and 05:00 at -0500 both give 10:00
        // UTC, a trailing parenthesised comment is ignored, and a two-digit year with GMT is
        // accepted.
        const QDateTime ten(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
        QTest::newRow("full") << QByteArray("Mon, 14 Dec 2026 10:00:00 +0000") << ten;
        QTest::newRow("no day") << QByteArray("14 Dec 2026 12:00:00 +0200") << ten;
        QTest::newRow("comment") << QByteArray("Mon, 14 Dec 2026 05:00:00 -0500 (EST)") << ten;
        QTest::newRow("two-digit year") << QByteArray("14 Dec 26 10:00 GMT") << ten;
        // Text that is not a date, or has an unknown month, gives an invalid QDateTime.
        QTest::newRow("junk") << QByteArray("yesterday") << QDateTime();
        QTest::newRow("bad month") << QByteArray("14 Foo 2026 10:00:00 +0000") << QDateTime();
    }
    void dates()
    {
        QFETCH(QByteArray, text);
        QFETCH(QDateTime, expected);
        QCOMPARE(NntpHeader::parseDate(text), expected);
    }

    void yencThreeParts()
    {
        Conversation c;
        // Articles 1 to 3 carry the three yEnc parts of one file.
        const QList<QList<QByteArray>> parts = c.bodies(m_server.port(), "alt.binaries.test", {1, 2, 3});
        QVERIFY2(c.finished, qPrintable(c.error));
        QByteArray joined;
        const DecodedArticle all = decodeParts(parts, &joined);
        QCOMPARE(all.sections.size(), 3);
        for (const DecodedSection &s : all.sections) {
            QCOMPARE(s.name, QByteArray("three.bin"));
            QVERIFY(s.complete);
            QVERIFY(s.crcChecked);
            QVERIFY(s.crcOk);
            QCOMPARE(s.total, 3);
            QCOMPARE(s.fileSize, 10000);
        }
        // The second part's begin equals the first part's byte count, so begin is a zero-based
        // offset into the file.
        QCOMPARE(all.sections[1].begin, all.sections[0].data.size());
        QCOMPARE(joined, m_server.originalFile(QStringLiteral("three.bin")));
    }

    void speedLimit()
    {
        // A limited transfer takes longer but hands over the same lines.
        Conversation fast;
        // The unlimited fetch is the reference for the limited one.
        const QList<QByteArray> expected = fast.block(m_server.port(), "alt.binaries.test", "BODY 4", 222);
        Conversation slow;
        slow.speed = 1024;
        QCOMPARE(slow.block(m_server.port(), "alt.binaries.test", "BODY 4", 222), expected);
        QVERIFY2(slow.finished, qPrintable(slow.error));
        // More than the limit arrives, so the limit is actually exercised on this body.
        QVERIFY(slow.session.bytesReceived() > 1024);
    }

    void uuencodedParts()
    {
        Conversation c;
        // Articles 4 and 5 hold one uuencoded file. The first section is not complete because its
        // end is in the next article.
        const QList<QList<QByteArray>> parts = c.bodies(m_server.port(), "alt.binaries.test", {4, 5});
        QVERIFY2(c.finished, qPrintable(c.error));
        QByteArray joined;
        const DecodedArticle all = decodeParts(parts, &joined);
        QCOMPARE(all.sections.size(), 2);
        QCOMPARE(all.sections[0].kind, DecodedSection::Uu);
        QCOMPARE(all.sections[0].name, QByteArray("uu.bin"));
        QVERIFY(!all.sections[0].complete);
        QVERIFY(all.sections[1].complete);
        QCOMPARE(joined, m_server.originalFile(QStringLiteral("uu.bin")));
    }

    void badCrc()
    {
        Conversation c;
        // In articles 9 and 10 only the second part's checksum disagrees. The joined data still
        // equals the file, so decoding keeps the bytes and only flags the CRC.
        const QList<QList<QByteArray>> parts = c.bodies(m_server.port(), "alt.binaries.test", {9, 10});
        QVERIFY2(c.finished, qPrintable(c.error));
        QByteArray joined;
        const DecodedArticle all = decodeParts(parts, &joined);
        QVERIFY(all.sections[0].crcOk);
        QVERIFY(all.sections[1].crcChecked);
        QVERIFY(!all.sections[1].crcOk);
        QCOMPARE(joined, m_server.originalFile(QStringLiteral("crc.bin")));
    }

    void decodeEdgeCases_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<int>("sections");
        QTest::addColumn<int>("textLines");
        QTest::addColumn<bool>("complete");
        // "begin with words" has no mode, so it is not taken as a uuencode header and all three
        // lines stay text.
        QTest::newRow("plain text") << QList<QByteArray>{"hello", "begin with words", "end"} << 0 << 3 << false;
        QTest::newRow("yenc without end")
            << QList<QByteArray>{"=ybegin line=128 size=3 name=a", "KLM"} << 1 << 0 << false;
        QTest::newRow("yenc size mismatch")
            << QList<QByteArray>{"=ybegin line=128 size=9 name=a", "KLM", "=yend size=9"} << 1 << 0 << false;
        QTest::newRow("yenc escape at line end")
            << QList<QByteArray>{"=ybegin size=1 name=a", "K=", "=yend size=1"} << 1 << 0 << true;
        // Without "end" the section is incomplete and one line remains as text.
        QTest::newRow("uu without end") << QList<QByteArray>{"begin 644 x", "#86)C", "trailing"} << 1 << 1 << false;
        QTest::newRow("uu complete") << QList<QByteArray>{"text", "begin 0644 x", "#86)C", "`", "end"} << 1 << 1 << true;
    }
    void decodeEdgeCases()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(int, sections);
        QFETCH(int, textLines);
        QFETCH(bool, complete);
        // Called with only the lines, as for a first or only part.
        const DecodedArticle a = ArticleDecoder::decode(lines);
        QCOMPARE(a.sections.size(), sections);
        QCOMPARE(a.text.size(), textLines);
        // complete is checked only when a section exists; the plain text row has none.
        if (sections)
            QCOMPARE(a.sections[0].complete, complete);
    }

    void uuLine()
    {
        QByteArray out;
        QVERIFY(ArticleDecoder::decodeUuLine("#86)C", &out));
        QCOMPARE(out, QByteArray("abc"));
        // A line whose length character claims more data than it carries fails, and so does an
        // empty line.
        QVERIFY(!ArticleDecoder::decodeUuLine("M too short", &out));
        QVERIFY(!ArticleDecoder::decodeUuLine("", &out));
    }

    void memoryBody()
    {
        DecodedArticle a;
        a.text = {"Hello", ""};
        DecodedSection s;
        s.name = "a.bin";
        s.data = "DATA";
        a.sections.append(s);
        // Text lines are joined with CRLF, so "Hello" and "" give "Hello\r\n\r\n". Each section
        // follows as a //FILE=name line, its data and //END.
        QCOMPARE(a.memoryBody(), QByteArray("Hello\r\n\r\n//FILE=a.bin\r\nDATA\r\n//END\r\n"));
    }

    void postStoreJoinsInPartOrder()
    {
        Conversation c;
        const QList<QList<QByteArray>> parts = c.bodies(m_server.port(), "alt.binaries.test", {1, 2, 3});
        QVERIFY2(c.finished, qPrintable(c.error));
        QTemporaryDir dir;
        // Folder, subject and part count 3; the file name comes from the decoded sections, not
        // from the subject.
        NntpPostStore store(dir.path(), QStringLiteral("three \"three.bin\" yEnc"), 3);
        QString error;
        // Parts arrive in any order; the file is joined in part order.
        for (int i : {2, 0, 1}) {
            QVERIFY(!store.isSettled());
            QVERIFY2(store.storePart(i + 1, ArticleDecoder::decode(parts[i]), &error), qPrintable(error));
        }
        QVERIFY(store.isSettled());
        const JoinedPost joined = store.join();
        QCOMPARE(joined.fileName, dir.filePath(QStringLiteral("three.bin")));
        QVERIFY(!joined.damaged);
        QFile f(joined.fileName);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), m_server.originalFile(QStringLiteral("three.bin")));
        // Nothing of the waiting parts is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("three.bin")});
    }

    void postStoreMissingPart()
    {
        Conversation c;
        // Articles 6 and 8 serve as parts 1 and 3; part 2 is never fetched.
        const QList<QList<QByteArray>> parts = c.bodies(m_server.port(), "alt.binaries.test", {6, 8});
        QVERIFY2(c.finished, qPrintable(c.error));
        QTemporaryDir dir;
        NntpPostStore store(dir.path(), QStringLiteral("gap"), 3);
        QString error;
        QVERIFY(store.storePart(1, ArticleDecoder::decode(parts[0]), &error));
        QVERIFY(store.storePart(3, ArticleDecoder::decode(parts[1]), &error));
        QVERIFY(!store.isSettled());
        // Declaring the gap settles the store even though only two of the three parts were stored.
        store.markMissing(2);
        QVERIFY(store.isSettled());
        const JoinedPost joined = store.join();
        QVERIFY(joined.damaged);
        QVERIFY(joined.problems.join(QLatin1Char(' ')).contains(QLatin1String("part 2 missing")));
        QFile f(joined.fileName);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        const QByteArray original = m_server.originalFile(QStringLiteral("gap.bin"));
        // The third part keeps its place behind a hole of zeros.
        QCOMPARE(data.size(), original.size());
        QCOMPARE(data.left(2000), original.left(2000));
        QCOMPARE(data.mid(2000, 2000), QByteArray(2000, '\0'));
        QCOMPARE(data.mid(4000), original.mid(4000));
    }

    void postStoreIgnoresFarOffsets()
    {
        // A part that claims to start far beyond the file gets no hole of zeros.
        QTemporaryDir dir;
        // Both parts claim a file of 900000000 bytes, and part 3 claims to start at 800000000.
        NntpPostStore store(dir.path(), QStringLiteral("far"), 3);
        QString error;
        QVERIFY(store.storePart(1, ArticleDecoder::decode({"=ybegin part=1 total=3 size=900000000 name=far.bin",
                                                           "=ypart begin=1 end=3", "KLM", "=yend size=3 part=1"}), &error));
        QVERIFY(store.storePart(3, ArticleDecoder::decode({"=ybegin part=3 total=3 size=900000000 name=far.bin",
                                                           "=ypart begin=800000000 end=800000002", "NOP", "=yend size=3 part=3"}), &error));
        store.markMissing(2);
        const JoinedPost joined = store.join();
        QVERIFY(joined.damaged);
        // 6 bytes: the two 3-byte parts end up back to back with no zero fill up to the claimed
        // offset.
        QCOMPARE(QFileInfo(joined.fileName).size(), 6);
    }

    void postStoreBadCrcIsDamaged()
    {
        Conversation c;
        const QList<QList<QByteArray>> parts = c.bodies(m_server.port(), "alt.binaries.test", {9, 10});
        QVERIFY2(c.finished, qPrintable(c.error));
        QTemporaryDir dir;
        // A part count of 2 with both parts stored; a CRC mismatch still yields a written file,
        // marked damaged.
        NntpPostStore store(dir.path(), QStringLiteral("crc"), 2);
        QString error;
        QVERIFY(store.storePart(1, ArticleDecoder::decode(parts[0]), &error));
        QVERIFY(store.storePart(2, ArticleDecoder::decode(parts[1]), &error));
        const JoinedPost joined = store.join();
        QVERIFY(!joined.fileName.isEmpty());
        QVERIFY(joined.damaged);
        QVERIFY(joined.problems.join(QLatin1Char(' ')).contains(QLatin1String("part 2: CRC mismatch")));
    }

    void hostileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Only the last path component survives, whether the separators are slashes or
        // backslashes.
        QTest::newRow("climbs") << "../../hostile/../x.sh" << "x.sh";
        QTest::newRow("backslashes") << "..\\..\\win.ini" << "win.ini";
        // A name reduced to nothing, or made only of dots, becomes "download".
        QTest::newRow("dots only") << ".." << "download";
        QTest::newRow("empty") << "" << "download";
        // A leading dot is removed so the file is not hidden.
        QTest::newRow("hidden") << ".bashrc" << "bashrc";
        // The control byte becomes "_" and the trailing space is dropped; quotes, colon and
        // question mark are kept.
        QTest::newRow("controls") << "a\"b\x01:c?.txt " << "a\"b_:c?.txt";
        QTest::newRow("absolute") << "/etc/passwd" << "passwd";
    }
    void hostileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(NntpPostStore::safeFileName(name), expected);
        // Long names are cut to at most 255 bytes of UTF-8.
        QVERIFY(NntpPostStore::safeFileName(QString(1000, QLatin1Char('x'))).toUtf8().size() <= 255);
    }

    void hostilePostStaysInItsFolder()
    {
        Conversation c;
        const QList<QList<QByteArray>> parts = c.bodies(m_server.port(), "alt.binaries.test", {11});
        QVERIFY2(c.finished, qPrintable(c.error));
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("save"));
        // The subject holds path climbing, but the name used comes from article 11's sections and
        // is reduced to x.sh inside the folder. The folder does not exist beforehand.
        NntpPostStore store(folder, QStringLiteral("../../../etc/\"passwd\" /dev/null yEnc"), 1);
        QString error;
        QVERIFY(store.storePart(1, ArticleDecoder::decode(parts[0]), &error));
        const JoinedPost joined = store.join();
        QCOMPARE(joined.fileName, QDir(folder).filePath(QStringLiteral("x.sh")));
        QFile f(joined.fileName);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), m_server.originalFile(QStringLiteral("hostile.bin")));
        // A second post of the same name does not overwrite the first.
        NntpPostStore again(folder, QStringLiteral("other"), 1);
        QVERIFY(again.storePart(1, ArticleDecoder::decode(parts[0]), &error));
        QCOMPARE(again.join().fileName, QDir(folder).filePath(QStringLiteral("x (2).sh")));
    }
};

// The GUI-less main supplies the core application that the event loops and sockets need.
QTEST_GUILESS_MAIN(TestNntpClient)
#include "tst_nntpclient.moc"
