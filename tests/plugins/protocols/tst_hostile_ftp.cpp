#include "common/testfiles.h"
#include "common/testserver.h"
#include "curlrun.h"
#include "engine.h"
#include "ftplisting.h"

#include <QTemporaryDir>
#include <QTest>

// The transfer engine and the listing reader against an FTP server that
// misbehaves on purpose (the hostile users of ftp_server.py).
class TestHostileFtp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void downloads_data();
    void downloads();
    void lyingListing();
    void hostileNames();
    void sizeThatLies();
    void transferCutBeforeItsEnd();

private:
    CurlRunResult fetch(const QString &user, const QString &path, bool inMemory);

    QTemporaryDir m_root;
    QTemporaryDir m_out;
    TestServer m_ftp;
    CurlEngine m_engine;
    QByteArray m_big;
};

void TestHostileFtp::initTestCase()
{
    QVERIFY(writeFile(m_root.filePath("a.bin"), "hello ftp\n"));
    m_big = randomBytes(300000, 90);
    QVERIFY(writeFile(m_root.filePath("big.bin"), m_big));
    QVERIFY(m_ftp.start("ftp_server.py", {m_root.path()}));
}

CurlRunResult TestHostileFtp::fetch(const QString &user, const QString &path, bool inMemory)
{
    CurlRequest request;
    request.url = m_ftp.baseUrl("ftp") + path;
    request.user = user;
    request.password = "any";
    request.keepInMemory = inMemory;
    if (!inMemory)
        request.filePath = m_out.filePath(user + "/file.bin");
    request.timeoutMs = 3000;
    return runTransfer(m_engine, request, 30000);
}

void TestHostileFtp::downloads_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("sure"); // false: either end is fine, as long as it ends
    QTest::newRow("PASV with a foreign address") << "pasv-address" << false << true;
    QTest::newRow("PASV with a port past 65535") << "pasv-port" << false << true;
    QTest::newRow("reply lines of 200 KB") << "huge-reply" << false << false;
    QTest::newRow("listing that lies about sizes") << "lying-list" << true << true;
}

void TestHostileFtp::downloads()
{
    QFETCH(QString, user);
    QFETCH(bool, ok);
    QFETCH(bool, sure);
    const CurlRunResult result = fetch(user, "/a.bin", false);
    QVERIFY2(result.ended, "the transfer never ended");
    if (sure)
        QVERIFY2((result.outcome == CurlOutcome::Done) == ok, qPrintable(result.error));
    if (result.outcome == CurlOutcome::Done)
        QCOMPARE(readFile(m_out.filePath(user + "/file.bin")), QByteArray("hello ftp\n"));
    else
        QVERIFY(!result.error.isEmpty());
}

void TestHostileFtp::lyingListing()
{
    const CurlRunResult result = fetch("lying-list", "/", true);
    QCOMPARE(result.outcome, CurlOutcome::Done);
    const QList<FtpEntry> entries = parseFtpListing(result.content);
    // Sizes past 64 bits or below zero are never taken as they stand.
    for (const FtpEntry &entry : entries)
        QVERIFY2(entry.size >= 0, qPrintable(entry.name));
}

void TestHostileFtp::hostileNames()
{
    const CurlRunResult result = fetch("control-names", "/", true);
    QCOMPARE(result.outcome, CurlOutcome::Done);
    const QList<FtpEntry> entries = parseFtpListing(result.content);
    QVERIFY(!entries.isEmpty());
    for (const FtpEntry &entry : entries) {
        QVERIFY2(!entry.name.contains('/'), qPrintable(entry.name));
        QVERIFY2(!entry.name.contains('\r') && !entry.name.contains('\n'), qPrintable(entry.name));
        QVERIFY(entry.name != "." && entry.name != "..");
    }
}

QTEST_GUILESS_MAIN(TestHostileFtp)
#include "tst_hostile_ftp.moc"

// SIZE says 100 bytes of a 300,000-byte file: every byte the server sends
// up to its 226 is kept, in one piece or in several, and the size is what
// came.
void TestHostileFtp::sizeThatLies()
{
    for (const int threads : {1, 3}) {
        CurlRequest request;
        request.url = m_ftp.baseUrl("ftp") + "/big.bin";
        request.user = "lying-size";
        request.password = "any";
        request.filePath = m_out.filePath(QString("lying-size/big%1.bin").arg(threads));
        request.threadsCount = threads;
        request.minSplitSize = 50;
        const CurlRunResult result = runTransfer(m_engine, request, 30000);
        QVERIFY2(result.outcome == CurlOutcome::Done, qPrintable(result.error));
        QCOMPARE(readFile(request.filePath), m_big);
        QVERIFY(!result.sizes.isEmpty());
        QCOMPARE(result.sizes.first(), 100);
        QCOMPARE(result.sizes.last(), m_big.size());
    }
}

// The server breaks the transfer off with an error in place of its 226:
// tried again, then failed as cut, never taken for the whole file.
void TestHostileFtp::transferCutBeforeItsEnd()
{
    CurlRequest request;
    request.url = m_ftp.baseUrl("ftp") + "/big.bin";
    request.user = "cut-transfer";
    request.password = "any";
    request.filePath = m_out.filePath("cut-transfer/big.bin");
    request.maxRetry = 2;
    request.unlimitedRetry = false;
    request.retryWaitMs = 0;
    const CurlRunResult result = runTransfer(m_engine, request, 30000);
    QCOMPARE(result.outcome, CurlOutcome::Failed);
    QCOMPARE(result.failure, CurlFailure::Broken);
    QCOMPARE(result.why, CurlWhy::Cut);
    QCOMPARE(result.figures, QStringList{"1000"});
    QCOMPARE(result.logs.filter("trying again").size(), 2);
    QVERIFY2(result.error.startsWith("cut after 1000 bytes"), qPrintable(result.error));
}
