#include "common/testfiles.h"
#include "common/testserver.h"
#include "curlrun.h"
#include "engine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <list>

// The transfer engine against a server that answers wrongly on purpose:
// every case must end with a clear result, never a crash, a hang, unbounded
// memory or a damaged local part.

namespace {

// ExpectNotDone: a failure or "not modified", never a success.
enum Expect { ExpectDone, ExpectFailed, ExpectNotDone, ExpectEnded };

} // namespace

class TestHostileHttp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void resume_data();
    void resume();
    void goodCopyKept_data();
    void goodCopyKept();
    void goodCopyKeptWhenStopped();
    void stalls_data();
    void stalls();
    void linksKeptAsWritten_data();
    void linksKeptAsWritten();
    void manyTransfersAtOnce();
    void loginStaysWithItsHost_data();
    void loginStaysWithItsHost();
    void cookiesAreBounded();

private:
    QString url(const QString &path) const { return m_http.baseUrl("http") + path; }

    QTemporaryDir m_root;
    QTemporaryDir m_out;
    TestServer m_http;
    TestServer m_other;
    CurlEngine m_engine;
};

void TestHostileHttp::initTestCase()
{
    QVERIFY(writeFile(m_root.filePath("a.bin"), "plain file"));
    QVERIFY(m_http.start("http_server.py", {m_root.path()}));
    QVERIFY(m_other.start("http_server.py", {m_root.path()}));
}

void TestHostileHttp::answers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inMemory");
    QTest::addColumn<int>("expect");

    // Redirects.
    QTest::newRow("redirect to itself") << "/hostile/self" << false << int(ExpectFailed);
    QTest::newRow("redirect A to B to A") << "/hostile/ping" << true << int(ExpectFailed);
    QTest::newRow("endless hops, megabytes of headers") << "/hostile/hops/0" << false << int(ExpectFailed);
    QTest::newRow("Location of a megabyte") << "/hostile/long-location" << false << int(ExpectFailed);
    QTest::newRow("Location with a fragment") << "/hostile/fragment" << false << int(ExpectDone);
    QTest::newRow("Location with ../") << "/hostile/dotdot" << false << int(ExpectDone);
    QTest::newRow("Location with blanks") << "/hostile/blanks" << true << int(ExpectDone);
    QTest::newRow("redirect to file:") << "/hostile/to-file" << false << int(ExpectFailed);
    QTest::newRow("redirect to file:, in memory") << "/hostile/to-file" << true << int(ExpectFailed);

    // Framing.
    QTest::newRow("invalid chunk size") << "/hostile/bad-chunk" << false << int(ExpectFailed);
    QTest::newRow("chunk size past 64 bits") << "/hostile/chunk-overflow" << false << int(ExpectFailed);
    QTest::newRow("chunked body cut short") << "/hostile/chunk-cut" << false << int(ExpectFailed);
    QTest::newRow("huge chunk trailers") << "/hostile/chunk-trailers" << false << int(ExpectEnded);
    QTest::newRow("body shorter than Content-Length") << "/hostile/body-short" << false << int(ExpectFailed);
    QTest::newRow("body longer than Content-Length") << "/hostile/body-long" << false << int(ExpectDone);
    QTest::newRow("negative Content-Length") << "/hostile/length-negative" << false << int(ExpectFailed);
    QTest::newRow("doubled Content-Length") << "/hostile/length-doubled" << false << int(ExpectEnded);
    QTest::newRow("Content-Length with chunked") << "/hostile/length-chunked" << false << int(ExpectDone);
    QTest::newRow("100 KB header") << "/hostile/huge-header" << false << int(ExpectEnded);
    QTest::newRow("garbage status line") << "/hostile/garbage-status" << false << int(ExpectFailed);
    QTest::newRow("body on 204") << "/hostile/no-content-body" << false << int(ExpectFailed);
    QTest::newRow("body on 304") << "/hostile/not-modified-body" << true << int(ExpectNotDone);
    QTest::newRow("broken gzip") << "/hostile/gzip-broken" << true << int(ExpectFailed);
    QTest::newRow("unknown Content-Encoding") << "/hostile/encoding-unknown" << true << int(ExpectEnded);
    QTest::newRow("gzip bomb") << "/hostile/gzip-bomb" << true << int(ExpectEnded);
}

void TestHostileHttp::answers()
{
    QFETCH(QString, path);
    QFETCH(bool, inMemory);
    QFETCH(int, expect);

    const QString folder = m_out.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    CurlRequest request;
    request.url = url(path);
    request.keepInMemory = inMemory;
    request.memoryCap = 1024 * 1024;
    request.filePath = inMemory ? QString() : folder + "/file.bin";
    request.timeoutMs = 5000;
    const CurlRunResult result = runTransfer(m_engine, request, 30000);

    QVERIFY2(result.ended, "the transfer never ended");
    if (expect == ExpectDone)
        QVERIFY2(result.outcome == CurlOutcome::Done, qPrintable(result.error));
    if (expect == ExpectFailed) {
        QCOMPARE(result.outcome, CurlOutcome::Failed);
        QVERIFY2(!result.error.isEmpty(), "a failure without a reason");
    }
    if (expect == ExpectNotDone)
        QVERIFY(result.outcome != CurlOutcome::Done);
    // Whatever came of it stays within its cap, and a success holds exactly
    // the announced body.
    QVERIFY(result.content.size() <= request.memoryCap);
    if (result.outcome == CurlOutcome::Done && expect == ExpectDone) {
        const QByteArray got = inMemory ? result.content : readFile(request.filePath);
        QCOMPARE(got, TestServer::hostileBody());
    }
    if (!inMemory)
        QVERIFY(!readFile(request.filePath).contains("root:"));
}

void TestHostileHttp::resume_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("200 with length 0 to a range") << "/hostile/resume-empty";
    QTest::newRow("answer shorter than the local part") << "/hostile/resume-shorter";
    QTest::newRow("206 before the asked offset") << "/hostile/resume-before";
    QTest::newRow("Content-Range up to 2^63-1") << "/hostile/resume-huge";
    QTest::newRow("416 on every retry") << "/hostile/resume-416";
}

void TestHostileHttp::resume()
{
    QFETCH(QString, path);
    // 5,000 good bytes of a 10,240-byte file are here; the rest is asked for.
    const QByteArray local = QByteArray(5000, 'L') + QByteArray(5240, '\0');
    const QString file = m_out.filePath("resume/" + QString(QTest::currentDataTag()).replace(' ', '_'));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QVERIFY(writeFile(file, local));

    CurlRequest request;
    request.url = url(path);
    request.filePath = file;
    request.knownSize = local.size();
    request.missing = {{5000, -1}};
    request.maxRetry = 3;
    request.timeoutMs = 5000;
    const int before = int(m_http.serverLog().size());
    const CurlRunResult result = runTransfer(m_engine, request, 30000);

    QVERIFY2(result.ended, "the transfer never ended");
    QCOMPARE(result.outcome, CurlOutcome::Failed);
    QCOMPARE(readFile(file), local);
    // A refusal is tried again a bounded number of times, never for ever.
    int asked = 0;
    for (const QJsonObject &entry : m_http.serverLog().mid(before))
        asked += entry["path"].toString() == path;
    QVERIFY2(asked <= 1 + request.maxRetry, qPrintable(QString::number(asked)));
}

void TestHostileHttp::goodCopyKept_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("body shorter than Content-Length") << "/hostile/body-short" << false;
    QTest::newRow("chunked body cut short") << "/hostile/chunk-cut" << false;
    QTest::newRow("500") << "/status/500" << false;
    QTest::newRow("a good answer replaces it") << "/files/a.bin" << true;
}

// A fresh download over a file that is already here: a broken answer leaves
// the old copy as it was, and no half-written file is left beside it.
void TestHostileHttp::goodCopyKept()
{
    QFETCH(QString, path);
    QFETCH(bool, replaced);
    const QByteArray old = "the good copy already here";
    const QString folder = m_out.filePath("kept/" + QString(QTest::currentDataTag()).replace(' ', '_'));
    QDir().mkpath(folder);
    const QString file = folder + "/file.bin";
    QVERIFY(writeFile(file, old));
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));

    CurlRequest request;
    request.url = url(path);
    request.filePath = file;
    request.maxRetry = 1;
    request.timeoutMs = 5000;
    const CurlRunResult result = runTransfer(m_engine, request, 30000);

    QVERIFY2(result.ended, "the transfer never ended");
    QCOMPARE(result.outcome, replaced ? CurlOutcome::Done : CurlOutcome::Failed);
    QCOMPARE(readFile(file), replaced ? QByteArray("plain file") : old);
    // The new copy keeps the old one's access rights: none for group or others.
    QCOMPARE(int(QFile::permissions(file) & 0x0077), 0);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"file.bin"});
}

void TestHostileHttp::goodCopyKeptWhenStopped()
{
    const QByteArray old = "the good copy already here";
    const QString folder = m_out.filePath("kept/stopped");
    QDir().mkpath(folder);
    const QString file = folder + "/file.bin";
    QVERIFY(writeFile(file, old));

    CurlRequest request;
    request.url = url("/hostile/trickle/0.2,100");
    request.filePath = file;
    CurlTransfer transfer(&m_engine, request);
    transfer.start();
    QTRY_VERIFY_WITH_TIMEOUT(transfer.received() > 0, 10000);
    transfer.stop();

    QCOMPARE(readFile(file), old);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"file.bin"});
    // What was fetched is gone, so nothing may be resumed into the old copy.
    QCOMPARE(transfer.received(), 0);
    QVERIFY(!transfer.resumable());
}

void TestHostileHttp::stalls_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<bool>("done");
    QTest::newRow("accepts and never answers") << "/hostile/stall/20" << 1500 << false;
    QTest::newRow("a byte every 3 s, 1 s time-out") << "/hostile/trickle/3,4" << 1000 << false;
    QTest::newRow("a byte each half second, past the time-out") << "/hostile/trickle/0.5,8" << 3000 << true;
}

void TestHostileHttp::stalls()
{
    QFETCH(QString, path);
    QFETCH(int, timeoutMs);
    QFETCH(bool, done);
    CurlRequest request;
    request.url = url(path);
    request.keepInMemory = true;
    request.timeoutMs = timeoutMs;
    const CurlRunResult result = runTransfer(m_engine, request, 30000);
    QVERIFY2(result.ended, "the transfer never ended");
    QCOMPARE(result.outcome == CurlOutcome::Done, done);
    if (done)
        QCOMPARE(result.content, QByteArray(8, 't'));
    else
        QVERIFY(!result.error.isEmpty());
}

void TestHostileHttp::linksKeptAsWritten_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("seen"); // the path the server must see; empty: no request at all
    QTest::newRow("CR/LF in a link") << "/files/x\r\nX-Injected: 1" << "";
    QTest::newRow("control byte in a link") << QString("/files/x\x01y") << "";
    QTest::newRow("percent-encoded") << "/files/a%2Fb%20c%3F" << "/files/a%2Fb%20c%3F";
    QTest::newRow("reserved characters") << "/files/semi;colon,comma=eq" << "/files/semi;colon,comma=eq";
}

void TestHostileHttp::linksKeptAsWritten()
{
    QFETCH(QString, path);
    QFETCH(QString, seen);
    CurlRequest request;
    request.url = url(path);
    request.keepInMemory = true;
    request.timeoutMs = 5000;
    const int before = int(m_http.serverLog().size());
    const CurlRunResult result = runTransfer(m_engine, request);
    QVERIFY(result.ended);
    QCOMPARE(result.outcome, CurlOutcome::Failed); // none of these files exists
    const QList<QJsonObject> entries = m_http.serverLog().mid(before);
    for (const QJsonObject &entry : entries) {
        // Never a header of the link's own making.
        for (const QJsonValue &name : entry["headers"].toArray())
            QVERIFY(!name.toString().startsWith("X-Injected", Qt::CaseInsensitive));
    }
    QStringList paths;
    for (const QJsonObject &entry : entries)
        if (entry["path"].toString() != "/log")
            paths << entry["path"].toString();
    if (seen.isEmpty())
        QVERIFY2(paths.isEmpty(), qPrintable(paths.join(' ')));
    else
        QCOMPARE(paths, QStringList{seen});
}

void TestHostileHttp::manyTransfersAtOnce()
{
    // More transfers than select() could ever watch, each holding its
    // connection and its file open for a while.
    constexpr int kCount = 1100;
    rlimit limit{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &limit) == 0);
    const rlim_t wanted = 3 * kCount + 256;
    if (limit.rlim_cur < wanted) {
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
            QSKIP("the descriptor limit cannot be raised far enough here");
        limit.rlim_cur = wanted;
        QVERIFY(setrlimit(RLIMIT_NOFILE, &limit) == 0);
    }
    CurlEngine engine; // budgets its connections from the limit just set
    QVERIFY(engine.connectionBudget() > 1024);

    const QString folder = m_out.filePath("many");
    std::list<CurlTransfer> transfers;
    int done = 0;
    int failed = 0;
    for (int i = 0; i < kCount; ++i) {
        CurlRequest request;
        request.url = url("/hostile/trickle/0.5,4");
        request.filePath = folder + QString("/%1.bin").arg(i);
        request.timeoutMs = 20000;
        CurlTransfer &transfer = transfers.emplace_back(&engine, request);
        connect(&transfer, &CurlTransfer::finished, this, [&](CurlOutcome outcome, const QString &) {
            ++(outcome == CurlOutcome::Done ? done : failed);
        });
    }
    for (CurlTransfer &transfer : transfers)
        transfer.start();
    QTRY_VERIFY_WITH_TIMEOUT(done + failed == kCount, 120000);
    QCOMPARE(failed, 0);
    const QStringList files = QDir(folder).entryList(QDir::Files);
    QCOMPARE(files.size(), kCount);
    for (const QString &name : files)
        QCOMPARE(readFile(folder + '/' + name), QByteArray("tttt"));
}


void TestHostileHttp::loginStaysWithItsHost_data()
{
    // "@" stands for the other server: same machine, another port. Its
    // /auth/ asks for a login, as a server after passwords would.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("loginAsSetting"); // else in the address
    QTest::addColumn<QString>("referer");
    QTest::addColumn<bool>("done");
    QTest::newRow("redirect to another port") << "/redirect-to?url=@/auth/a.bin" << true << "" << false;
    QTest::newRow("login in the address, redirect to another port")
        << "/redirect-to?url=@/auth/a.bin" << false << "" << false;
    QTest::newRow("same host and port keeps it") << "/redirect-to?url=/auth/a.bin" << true << "" << true;
    QTest::newRow("referer with a login") << "@/files/a.bin" << false << "http://user:secret@127.0.0.1/p.html" << true;
}

// A redirect, or a Referer, never takes a login to a host and port it was
// not given for.
void TestHostileHttp::loginStaysWithItsHost()
{
    QFETCH(QString, address);
    QFETCH(bool, loginAsSetting);
    QFETCH(QString, referer);
    QFETCH(bool, done);
    address.replace('@', m_other.baseUrl("http"));
    CurlRequest request;
    request.url = address.startsWith("http") ? address : url(address);
    if (loginAsSetting) {
        request.user = "user";
        request.password = "secret";
    } else if (referer.isEmpty()) {
        request.url.insert(int(qstrlen("http://")), "user:secret@");
    }
    request.referer = referer;
    request.keepInMemory = true;
    request.timeoutMs = 5000;
    const int before = int(m_other.serverLog().size());
    const CurlRunResult result = runTransfer(m_engine, request);
    QVERIFY(result.ended);
    QCOMPARE(result.outcome == CurlOutcome::Done, done);
    if (done)
        QCOMPARE(result.content, QByteArray("plain file"));
    for (const QJsonObject &entry : m_other.serverLog().mid(before)) {
        if (entry["path"].toString() == "/log")
            continue;
        for (const QJsonValue &name : entry["headers"].toArray())
            QVERIFY2(name.toString().compare("Authorization", Qt::CaseInsensitive) != 0,
                     qPrintable(entry["path"].toString()));
        const QString sentReferer = entry["referer"].toString();
        QVERIFY2(!sentReferer.contains("secret") && !sentReferer.contains("user"), qPrintable(sentReferer));
        if (!referer.isEmpty())
            QCOMPARE(sentReferer, QString("http://127.0.0.1/p.html"));
    }
}

// A server cannot make a transfer keep, send or report cookies without end.
void TestHostileHttp::cookiesAreBounded()
{
    CurlRequest request;
    request.url = url("/cookies/3100");
    request.keepInMemory = true;
    request.timeoutMs = 10000;
    const int before = int(m_http.serverLog().size());
    const CurlRunResult result = runTransfer(m_engine, request);
    QVERIFY(result.ended);
    QCOMPARE(result.outcome, CurlOutcome::Done);
    const QStringList reported = result.values.filter(QRegularExpression("^cookie="));
    QCOMPARE(reported.size(), kCurlMaxReportedCookies);
    QVERIFY(reported.filter("big=").isEmpty());
    QString sent;
    for (const QJsonObject &entry : m_http.serverLog().mid(before))
        if (entry["path"].toString() == "/files/a.bin")
            sent = entry["cookie"].toString();
    const QStringList cookies = sent.split("; ", Qt::SkipEmptyParts);
    QCOMPARE(cookies.size(), kCurlMaxCookies);
    // The newest are kept.
    QCOMPARE(cookies.last(), QString("c3099=v"));
    QVERIFY(!sent.contains("big="));
}

QTEST_GUILESS_MAIN(TestHostileHttp)
#include "tst_hostile_http.moc"
