/*
 * Feeds CurlFtpReplies one control-connection reply at a time through take, then checks two
 * results. whole is set only when an end of transfer follows an opening reply. announced is the
 * size from a 213 reply, kept only when the transfer opens right after it. Each row ends by
 * checking that reset clears the state.
 */
#include "ftpreplies.h"

#include <QTest>

// An FTP server's control connection, a reply line at a time: whether the
// file came whole and what size the server gave for it.
class TestFtpReplies : public QObject
{
    Q_OBJECT

private slots:
    void replies_data()
    {
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<qint64>("announced");

        // The MDTM answer is also a 213. It comes first here, so the SIZE reply after it is the
        // one the opening follows.
        const QByteArray mdtm = "213 20240101120000\r\n";
        const QByteArray size = "213 1234\r\n";
        const QByteArray rest = "350 Restarting at 100\r\n";
        const QByteArray open = "150 Opening BINARY mode data connection\r\n";
        const QByteArray done = "226 Transfer complete\r\n";
        QTest::newRow("size, then the file") << QByteArrayList{mdtm, size, open, done} << true << qint64(1234);
        // A 350 reply to REST between SIZE and the opening keeps the size, unlike the 200 in the
        // row below.
        QTest::newRow("size, REST, the file") << QByteArrayList{size, rest, open, done} << true << qint64(1234);
        QTest::newRow("125 and 250") << QByteArrayList{size, "125 Data open\r\n", "250 OK\r\n"} << true << qint64(1234);
        // Only the SIZE asked just before the transfer counts.
        QTest::newRow("size, then another reply") << QByteArrayList{size, "200 Type set\r\n", open, done} << true
                                                  << qint64(-1);
        QTest::newRow("size refused") << QByteArrayList{"550 No such file\r\n", open, done} << true << qint64(-1);
        QTest::newRow("size not a number") << QByteArrayList{"213 lots\r\n", open, done} << true << qint64(-1);
        QTest::newRow("size negative") << QByteArrayList{"213 -5\r\n", open, done} << true << qint64(-1);
        // Without the blank after 213 the line is not read as a size reply.
        QTest::newRow("size without its blank") << QByteArrayList{"2131234\r\n", open, done} << true << qint64(-1);
        // An end of transfer before any data was announced is not the file's.
        QTest::newRow("226 before 150") << QByteArrayList{size, done} << false << qint64(-1);
        // A 426 leaves whole false, yet the size announced before the opening stays.
        QTest::newRow("cut short") << QByteArrayList{size, open, "426 Connection closed\r\n"} << false << qint64(1234);
        // Fragments shorter than a reply code, the empty one included, change nothing.
        QTest::newRow("short lines") << QByteArrayList{"15", "2", ""} << false << qint64(-1);
    }
    void replies()
    {
        QFETCH(QByteArrayList, lines);
        QFETCH(bool, whole);
        QFETCH(qint64, announced);
        CurlFtpReplies replies;
        for (const QByteArray &line : lines)
            replies.take(line.constData(), std::size_t(line.size()));
        QCOMPARE(replies.whole, whole);
        QCOMPARE(replies.announced, announced);
        replies.reset();
        QVERIFY(!replies.sending && !replies.whole);
        // After reset, sizeReply is back to -1, the same mark announced uses for no size.
        QCOMPARE(replies.sizeReply, qint64(-1));
    }
};

QTEST_GUILESS_MAIN(TestFtpReplies)
#include "tst_ftpreplies.moc"
