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

private:
    CurlRunResult fetch(const QString &user, const QString &path, bool inMemory);

    QTemporaryDir m_root;
    QTemporaryDir m_out;
    TestServer m_ftp;
    CurlEngine m_engine;
};

void TestHostileFtp::initTestCase()
{
    QVERIFY(writeFile(m_root.filePath("a.bin"), "hello ftp\n"));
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
