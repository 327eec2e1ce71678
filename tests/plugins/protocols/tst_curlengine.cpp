/*
 * Runs CurlEngine end to end against local HTTP and FTP test servers, which initTestCase starts
 * once over a temporary folder of generated files; downloads go into a second temporary folder.
 * Most tests build a CurlRequest, hand it to runTransfer through run(), and then check the
 * outcome, the file on disk, and the server's JSON request log. When counting log entries, a test
 * first notes the log size and counts only entries added after it. The m_engine member is shared
 * by the tests that use it, so whatever it keeps between transfers carries from test to test. The
 * speed-limit and retry tests make an engine of their own so that they start fresh. Output names
 * carry the data tag so that no two rows share a file.
 */
#include "common/testfiles.h"
#include "common/testserver.h"
#include "curlrun.h"
#include "engine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Result = CurlRunResult;

// Unless a test passes its own value, the whole run is given up to 60000 ms.
Result run(CurlEngine &engine, const CurlRequest &request, int timeoutMs = 60000)
{
    return runTransfer(engine, request, timeoutMs);
}

} // namespace

class TestCurlEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void plainDownload();
    void splitDownload_data();
    void splitDownload();
    void contentHandedOver_data();
    void contentHandedOver();
    void resumeAfterInterruption();
    void resumeRefusedStartsOver();
    void notModifiedLeavesFile();
    void linkInTheFilesPlace_data();
    void linkInTheFilesPlace();
    void redirects_data();
    void redirects();
    void cookieRoundTrip();
    void authentication_data();
    void authentication();
    void nothingCarriedToTheNextTransfer();
    void speedLimitHoldsForAllTogether();
    void gzipPageInMemory();
    void memoryCap();
    void brokenAnswers_data();
    void brokenAnswers();
    void wrongRangeOnResume();
    void ftpDownloadAndLogin_data();
    void ftpDownloadAndLogin();
    void ftpListing();
    void ftpResume();
    void retriesFollowWhatTheHostDid();

private:
    CurlRequest fileRequest(const QString &path, const QString &target);

    // m_root is served by both servers; m_out receives every download, so the source files are
    // never written over.
    QTemporaryDir m_root;
    QTemporaryDir m_out;
    TestServer m_http;
    TestServer m_ftp;
    QByteArray m_small;
    QByteArray m_big;
    // One engine across these tests, which lets nothingCarriedToTheNextTransfer check that nothing
    // from a finished transfer reaches the next one.
    CurlEngine m_engine;
};

void TestCurlEngine::initTestCase()
{
    m_small = randomBytes(300000, 1);
    // At 300000 and 2000000 bytes, both files are larger than the minSplitSize of 100000 used by
    // the split tests.
    m_big = randomBytes(2000000, 2);
    QVERIFY(writeFile(m_root.filePath("a.bin"), m_small));
    QVERIFY(writeFile(m_root.filePath("big.bin"), m_big));
    QVERIFY(writeFile(m_root.filePath("page.html"), QByteArray("<html>") + QByteArray(5000, 'x') + "</html>"));
    QDir(m_root.path()).mkdir("sub");
    QVERIFY(writeFile(m_root.filePath("name with spaces.txt"), "spaces"));
    QVERIFY(writeFile(m_root.filePath(QString::fromUtf8("ünïcödé.txt")), "unicode"));
    // The link points at "sub" by a relative name, so the servers see a link inside the served
    // folder.
    QVERIFY(QFile::link("sub", m_root.filePath("link")));
    QVERIFY(m_http.start("http_server.py", {m_root.path()}));
    QVERIFY(m_ftp.start("ftp_server.py", {m_root.path()}));
}

CurlRequest TestCurlEngine::fileRequest(const QString &path, const QString &target)
{
    CurlRequest request;
    request.url = m_http.baseUrl("http") + path;
    request.filePath = m_out.filePath(target);
    // Each request gets 10 s; redirects and the broken-answer rows depend on this to fail in
    // reasonable time.
    request.timeoutMs = 10000;
    return request;
}

void TestCurlEngine::plainDownload()
{
    CurlRequest request = fileRequest("/files/a.bin", "plain/a.bin");
    request.referer = "http://example.test/page";
    request.userAgent = "Sivano test";
    const Result result = run(m_engine, request);
    QCOMPARE(result.outcome, CurlOutcome::Done);
    QCOMPARE(readFile(request.filePath), m_small);
    QJsonObject last;
    // The last matching entry is kept, because earlier tests may have fetched the same path.
    for (const QJsonObject &entry : m_http.serverLog())
        if (entry["path"].toString() == "/files/a.bin")
            last = entry;
    QCOMPARE(last["referer"].toString(), QString("http://example.test/page"));
    QCOMPARE(last["agent"].toString(), QString("Sivano test"));
}

void TestCurlEngine::splitDownload_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("rangedRequests");
    // Four threads over 2000000 bytes: three requests carry a Range header and one does not.
    QTest::newRow("ranges allowed: four parts") << "/files/big.bin" << 4 << 3;
    // The /norange route refuses ranges, so the engine stays on one plain connection.
    QTest::newRow("ranges refused: one connection") << "/norange/big.bin" << 4 << 0;
    QTest::newRow("one thread") << "/files/big.bin" << 1 << 0;
}

void TestCurlEngine::splitDownload()
{
    QFETCH(QString, route);
    QFETCH(int, threads);
    QFETCH(int, rangedRequests);
    // The log size is noted before the run so that only this row's requests are counted.
    const qsizetype before = m_http.serverLog().size();
    CurlRequest request = fileRequest(route, QString("split/%1-%2.bin").arg(QTest::currentDataTag()).arg(threads));
    request.threadsCount = threads;
    request.minSplitSize = 100000;
    const Result result = run(m_engine, request);
    QCOMPARE(result.outcome, CurlOutcome::Done);
    QCOMPARE(readFile(request.filePath), m_big);
    int ranged = 0;
    const QList<QJsonObject> log = m_http.serverLog();
    for (qsizetype i = before; i < log.size(); ++i)
        if (log[i]["path"].toString() == route && !log[i]["range"].toString().isEmpty())
            ++ranged;
    QCOMPARE(ranged, rangedRequests);
}

void TestCurlEngine::contentHandedOver_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("threads");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<qint64>("resumeFrom");   // -1: a fresh download
    QTest::addColumn<bool>("handedOver");
    // A cap of 300000 equals the file's size, so the content is handed over; 299999 is one byte
    // short, so it is not.
    QTest::newRow("within the cap") << "/files/a.bin" << 1 << qint64(300000) << qint64(-1) << true;
    QTest::newRow("past the cap") << "/files/a.bin" << 1 << qint64(299999) << qint64(-1) << false;
    QTest::newRow("no copy asked for") << "/files/a.bin" << 1 << qint64(0) << qint64(-1) << false;
    // Even with a cap above the file's size, a download split into parts comes without content.
    QTest::newRow("split in parts") << "/files/big.bin" << 4 << qint64(4000000) << qint64(-1) << false;
    // Resuming at 1000 means the first 1000 bytes were never received in this run, so the content
    // would not be the whole file.
    QTest::newRow("resumed: the start is only on disk") << "/files/a.bin" << 1 << qint64(300000) << qint64(1000)
                                                         << false;
}

// A file written to disk comes with its content only when that content is
// the whole file, so that its reader may use it instead of the file.
void TestCurlEngine::contentHandedOver()
{
    QFETCH(QString, route);
    QFETCH(int, threads);
    QFETCH(qint64, cap);
    QFETCH(qint64, resumeFrom);
    QFETCH(bool, handedOver);
    const QByteArray whole = route.contains("big") ? m_big : m_small;
    CurlRequest request = fileRequest(route, QString("copy/%1.bin").arg(QTest::currentDataTag()));
    request.threadsCount = threads;
    request.minSplitSize = 100000;
    request.copyCap = cap;
    if (resumeFrom >= 0) {
        QVERIFY(QDir().mkpath(QFileInfo(request.filePath).absolutePath()));
        // The file holds the first resumeFrom bytes, and the rest is described as one missing
        // range; at 1000 that is start 1000 with length 299000 of the 300000-byte file.
        QVERIFY(writeFile(request.filePath, whole.left(resumeFrom)));
        request.knownSize = whole.size();
        request.missing = {CurlRange{resumeFrom, whole.size() - resumeFrom}};
    }
    const Result result = run(m_engine, request);
    QCOMPARE(result.outcome, CurlOutcome::Done);
    QCOMPARE(readFile(request.filePath), whole);
    QCOMPARE(result.content, handedOver ? whole : QByteArray());
}

void TestCurlEngine::resumeAfterInterruption()
{
    CurlRequest request = fileRequest("/slow/big.bin", "resume/big.bin");
    request.threadsCount = 2;
    request.minSplitSize = 100000;
    CurlTransfer transfer(&m_engine, request);
    transfer.start();
    // The slow route keeps the transfer running long enough for it to be stopped partway, once
    // more than 200000 bytes have arrived.
    QTRY_VERIFY_WITH_TIMEOUT(transfer.received() > 200000, 30000);
    transfer.stop();
    const QList<CurlRange> missing = transfer.missing();
    QCOMPARE(transfer.size(), qint64(m_big.size()));
    QVERIFY(transfer.resumable());
    QVERIFY(!missing.isEmpty());
    // What is not missing is on disk already.
    const QByteArray partial = readFile(request.filePath);
    qint64 at = 0;
    // Walks the stretches between the missing ranges: each stretch from at up to the next range's
    // start must already match the source.
    for (const CurlRange &range : missing) {
        QCOMPARE(partial.mid(at, range.start - at), m_big.mid(at, range.start - at));
        at = range.start + range.length;
    }

    // The second pass uses the fast route, with the size and gaps taken from the stopped transfer.
    request.url = m_http.baseUrl("http") + "/files/big.bin";
    request.knownSize = transfer.size();
    request.missing = missing;
    const qsizetype before = m_http.serverLog().size();
    const Result result = run(m_engine, request);
    QCOMPARE(result.outcome, CurlOutcome::Done);
    QCOMPARE(readFile(request.filePath), m_big);
    const QList<QJsonObject> log = m_http.serverLog();
    QStringList ranges;
    for (qsizetype i = before; i < log.size(); ++i)
        if (log[i]["path"].toString() == "/files/big.bin")
            ranges << log[i]["range"].toString();
    // Only the missing parts were asked for (the requests run in parallel,
    // so the log has them in any order).
    QStringList expected;
    for (const CurlRange &range : missing)
        expected << QString("bytes=%1-%2").arg(range.start).arg(range.start + range.length - 1);
    ranges.sort();
    expected.sort();
    QCOMPARE(ranges, expected);
}

void TestCurlEngine::resumeRefusedStartsOver()
{
    // A server that no longer serves parts sends the whole file: it is
    // written from its first byte, not appended at the resume point, with
    // the length the answer gives, the same or a new one.
    const struct {
        const char *name;
        qint64 knownSize;
        qint64 here;
    } cases[] = {{"same", 300000, 200000}, {"longer", 120000, 60000}};
    for (const auto &c : cases) {
        CurlRequest request = fileRequest("/norange/a.bin", QString("resume/norange-%1.bin").arg(c.name));
        QDir().mkpath(QFileInfo(request.filePath).absolutePath());
        QVERIFY(writeFile(request.filePath, QByteArray(c.here, 'z') + QByteArray(c.knownSize - c.here, '\0')));
        request.knownSize = c.knownSize;
        request.missing = {{c.here, c.knownSize - c.here}};
        const Result result = run(m_engine, request);
        QVERIFY2(result.outcome == CurlOutcome::Done, qPrintable(result.error));
        QCOMPARE(readFile(request.filePath), m_small);
        // The last entry in sizes is the length the answer gave.
        QCOMPARE(result.sizes.last(), m_small.size());
    }
}

void TestCurlEngine::linkInTheFilesPlace_data()
{
    QTest::addColumn<bool>("resume");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("done");
    // A fresh download replaces the link with the file; one that would
    // write through it (a resume, or a link to nothing) fails.
    QTest::newRow("fresh, link to a file") << false << true << true;
    QTest::newRow("fresh, link to nothing") << false << false << false;
    QTest::newRow("resume, link to a file") << true << true << false;
}

void TestCurlEngine::linkInTheFilesPlace()
{
    QFETCH(bool, resume);
    QFETCH(bool, targetExists);
    QFETCH(bool, done);
    // The link's target lies outside m_out, so any write through the link would show up there.
    QTemporaryDir outside;
    const QString target = outside.filePath("target.bin");
    const QByteArray kept(250000, 'k');
    if (targetExists)
        QVERIFY(writeFile(target, kept));
    CurlRequest request = fileRequest("/files/a.bin", QStringLiteral("linked/%1.bin").arg(QTest::currentDataTag()));
    QDir().mkpath(QFileInfo(request.filePath).absolutePath());
    QVERIFY(QFile::link(target, request.filePath));
    if (resume) {
        request.knownSize = m_small.size();
        // The resume point 250000 is the length of the kept target, which this row expects the
        // engine to leave as it is.
        request.missing = {{250000, -1}};
    }
    const Result result = run(m_engine, request);
    QCOMPARE(result.outcome == CurlOutcome::Done, done);
    // Nothing outside the folder was written or made.
    QCOMPARE(QFileInfo::exists(target), targetExists);
    if (targetExists)
        QCOMPARE(readFile(target), kept);
    if (done) {
        QVERIFY(!QFileInfo(request.filePath).isSymLink());
        QCOMPARE(readFile(request.filePath), m_small);
    }
}

void TestCurlEngine::notModifiedLeavesFile()
{
    CurlRequest request = fileRequest("/files/a.bin", "notmodified/a.bin");
    QDir().mkpath(QFileInfo(request.filePath).absolutePath());
    writeFile(request.filePath, "keep me");
    // A minimum date one hour after the served file's time gets a NotModified outcome, and the
    // placeholder file stays untouched.
    request.minDate = QFileInfo(m_root.filePath("a.bin")).lastModified().addSecs(3600);
    const Result result = run(m_engine, request);
    QCOMPARE(result.outcome, CurlOutcome::NotModified);
    QCOMPARE(readFile(request.filePath), QByteArray("keep me"));

    // An older minimum date fetches the file.
    request.minDate = QFileInfo(m_root.filePath("a.bin")).lastModified().addSecs(-3600);
    QCOMPARE(run(m_engine, request).outcome, CurlOutcome::Done);
    QCOMPARE(readFile(request.filePath), m_small);
}

void TestCurlEngine::redirects_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("redirectValues");
    QTest::addColumn<bool>("fileWritten");
    QTest::newRow("three hops") << "/redirect/3/a.bin" << int(CurlOutcome::Done) << 3 << true;
    // A redirect loop fails after reporting kCurlMaxRedirects + 1 redirect values.
    QTest::newRow("loop") << "/loop" << int(CurlOutcome::Failed) << kCurlMaxRedirects + 1 << false;
    // A redirect to FTP is reported as HandedOver after one hop, with no file written.
    QTest::newRow("to ftp") << "/redirect-to?url=ftp://127.0.0.1/a.bin" << int(CurlOutcome::HandedOver) << 1 << false;
    // A redirect to a file URL fails after one hop and reads nothing.
    QTest::newRow("to file") << "/redirect-to?url=file:///etc/passwd" << int(CurlOutcome::Failed) << 1 << false;
}

void TestCurlEngine::redirects()
{
    QFETCH(QString, route);
    QFETCH(int, outcome);
    QFETCH(int, redirectValues);
    QFETCH(bool, fileWritten);
    const CurlRequest request = fileRequest(route, QString("redirect/%1.bin").arg(QTest::currentDataTag()));
    const Result result = run(m_engine, request);
    QCOMPARE(int(result.outcome), outcome);
    // Each hop adds one value that begins with "redirect=".
    QCOMPARE(result.values.filter(QRegularExpression("^redirect=")).size(), redirectValues);
    QCOMPARE(QFileInfo::exists(request.filePath), fileWritten);
    if (fileWritten)
        QCOMPARE(readFile(request.filePath), m_small);
}

void TestCurlEngine::cookieRoundTrip()
{
    CurlRequest request = fileRequest("/setcookie/a.bin", "cookie/set.txt");
    const Result set = run(m_engine, request);
    QCOMPARE(set.outcome, CurlOutcome::Done);
    // Cookies from the answer come back as "cookie=" values, in the order the server sent them.
    QCOMPARE(set.values, QStringList({"cookie=session=abc123", "cookie=theme=dark"}));

    request = fileRequest("/needcookie/a.bin", "cookie/a.bin");
    // Without the cookies, /needcookie refuses the request; sending them in the other order still
    // passes.
    QCOMPARE(run(m_engine, request).outcome, CurlOutcome::Failed);
    request.cookies = QStringList({"theme=dark", "session=abc123"});
    QCOMPARE(run(m_engine, request).outcome, CurlOutcome::Done);
    QCOMPARE(readFile(request.filePath), m_small);

    // With cookies off, none is reported.
    request = fileRequest("/setcookie/a.bin", "cookie/off.txt");
    request.enableCookies = false;
    QVERIFY(run(m_engine, request).values.isEmpty());
}

void TestCurlEngine::authentication_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ok");
    QTest::newRow("right") << "secret" << true;
    QTest::newRow("wrong") << "guess" << false;
    QTest::newRow("none") << "" << false;
}

void TestCurlEngine::authentication()
{
    QFETCH(QString, password);
    QFETCH(bool, ok);
    CurlRequest request = fileRequest("/auth/a.bin", QString("auth/%1.bin").arg(QTest::currentDataTag()));
    // An empty password also leaves the user empty, so that row sends no login at all.
    request.user = password.isEmpty() ? QString() : QString("user");
    request.password = password;
    request.maxRetry = 3;
    const Result result = run(m_engine, request);
    QCOMPARE(result.outcome, ok ? CurlOutcome::Done : CurlOutcome::Failed);
    QCOMPARE(QFileInfo::exists(request.filePath), ok);
    // The password is never part of what the transfer says.
    QVERIFY(!result.error.contains(password.isEmpty() ? "\x01" : password));
}

// Connection handles serve one transfer after another: a login or cookies
// given for one never reach the next.
void TestCurlEngine::nothingCarriedToTheNextTransfer()
{
    CurlRequest request = fileRequest("/auth/a.bin", "carried/login.bin");
    request.user = "user";
    request.password = "secret";
    QCOMPARE(run(m_engine, request).outcome, CurlOutcome::Done);
    // Assigning a fresh request clears the user and password, so a failure here shows that the
    // engine reused no login.
    request = fileRequest("/auth/a.bin", "carried/nologin.bin");
    QCOMPARE(run(m_engine, request).outcome, CurlOutcome::Failed);

    request = fileRequest("/needcookie/a.bin", "carried/cookie.bin");
    request.cookies = QStringList({"theme=dark", "session=abc123"});
    QCOMPARE(run(m_engine, request).outcome, CurlOutcome::Done);
    request = fileRequest("/needcookie/a.bin", "carried/nocookie.bin");
    QCOMPARE(run(m_engine, request).outcome, CurlOutcome::Failed);
}

// The engine spreads transfers over its worker threads; the limit still
// holds for their sum, not for each thread's share.
void TestCurlEngine::speedLimitHoldsForAllTogether()
{
    CurlEngine engine;
    // 400 KiB/s, which is 409600 bytes per second.
    constexpr qint64 limit = 400 * 1024;
    engine.setSpeedLimit(limit);
    std::vector<std::unique_ptr<CurlTransfer>> transfers;
    int ended = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 4; ++i) {
        const CurlRequest request = fileRequest("/files/a.bin", QString("limited/%1.bin").arg(i));
        transfers.push_back(std::make_unique<CurlTransfer>(&engine, request));
        // The lambda captures ended by reference; a failed QCOMPARE inside it is recorded, but it
        // only returns from the lambda.
        connect(transfers.back().get(), &CurlTransfer::finished, this, [&](CurlOutcome outcome) {
            QCOMPARE(outcome, CurlOutcome::Done);
            ++ended;
        });
        transfers.back()->start();
    }
    QTRY_COMPARE_WITH_TIMEOUT(ended, 4, 60000);
    const qint64 total = 4 * m_small.size();
    // A quarter of a second's allowance may come at once; no more.
    const qint64 fastest = (total - limit / 4) * 1000 / limit;
    QVERIFY2(clock.elapsed() >= fastest, qPrintable(QString("%1 ms").arg(clock.elapsed())));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(readFile(m_out.filePath(QString("limited/%1.bin").arg(i))), m_small);
}

void TestCurlEngine::gzipPageInMemory()
{
    CurlRequest request;
    request.url = m_http.baseUrl("http") + "/gzip/page.html";
    // With no file path, the body is kept in memory; it is compared with page.html on disk, so the
    // gzip body must arrive decoded.
    request.keepInMemory = true;
    const Result result = run(m_engine, request);
    QCOMPARE(result.outcome, CurlOutcome::Done);
    QCOMPARE(result.content, readFile(m_root.filePath("page.html")));
}

void TestCurlEngine::memoryCap()
{
    CurlRequest request;
    request.url = m_http.baseUrl("http") + "/files/a.bin";
    request.keepInMemory = true;
    // a.bin's 300000 bytes pass the 1000-byte cap, so the transfer fails with nothing kept, and
    // its error names the cap.
    request.memoryCap = 1000;
    const Result result = run(m_engine, request);
    QCOMPARE(result.outcome, CurlOutcome::Failed);
    QVERIFY(result.content.isEmpty());
    QVERIFY(result.error.contains("1000"));
}

void TestCurlEngine::brokenAnswers_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("short body") << "/short/a.bin";
    QTest::newRow("reset") << "/reset/a.bin";
    QTest::newRow("server error") << "/status/500";
    QTest::newRow("not found") << "/status/404";
}

void TestCurlEngine::brokenAnswers()
{
    QFETCH(QString, route);
    CurlRequest request = fileRequest(route, QString("broken/%1.bin").arg(QTest::currentDataTag()));
    // A single retry keeps each failing row short.
    request.maxRetry = 1;
    const Result result = run(m_engine, request);
    QCOMPARE(result.outcome, CurlOutcome::Failed);
    QVERIFY(!result.error.isEmpty());

    // A file the user already has is not damaged by an answer that is no file.
    if (route.startsWith("/status/")) {
        QDir().mkpath(QFileInfo(request.filePath).absolutePath());
        QVERIFY(writeFile(request.filePath, "kept"));
        QCOMPARE(run(m_engine, request).outcome, CurlOutcome::Failed);
        QCOMPARE(readFile(request.filePath), QByteArray("kept"));
    }
}

void TestCurlEngine::wrongRangeOnResume()
{
    // The server answers a resume with bytes from elsewhere in the file: the
    // download fails instead of writing them at the wrong place.
    CurlRequest request = fileRequest("/badrange/a.bin", "broken/badrange.bin");
    QDir().mkpath(QFileInfo(request.filePath).absolutePath());
    // The first 150000 bytes are real and the rest are zeros; after the refused answer, the file
    // must be byte for byte the same.
    QVERIFY(writeFile(request.filePath, m_small.left(150000) + QByteArray(150000, '\0')));
    request.knownSize = m_small.size();
    request.missing = {{150000, 150000}};
    const Result result = run(m_engine, request);
    QCOMPARE(result.outcome, CurlOutcome::Failed);
    QCOMPARE(readFile(request.filePath), m_small.left(150000) + QByteArray(150000, '\0'));
}

void TestCurlEngine::ftpDownloadAndLogin_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("passive");
    QTest::addColumn<bool>("ok");
    // An empty user and password is the anonymous row; "wrong login" must fail and leave no file.
    QTest::newRow("anonymous") << "" << "" << 1 << true << true;
    QTest::newRow("login, split") << "user" << "secret" << 3 << true << true;
    QTest::newRow("active mode") << "" << "" << 1 << false << true;
    QTest::newRow("wrong login") << "user" << "nope" << 1 << true << false;
}

void TestCurlEngine::ftpDownloadAndLogin()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, threads);
    QFETCH(bool, passive);
    QFETCH(bool, ok);
    CurlRequest request;
    request.ftpPassive = passive;
    request.url = m_ftp.baseUrl("ftp") + "/big.bin";
    request.filePath = m_out.filePath(QString("ftp/%1.bin").arg(QTest::currentDataTag()));
    request.user = user;
    request.password = password;
    request.threadsCount = threads;
    request.minSplitSize = 100000;
    const Result result = run(m_engine, request);
    QCOMPARE(result.outcome, ok ? CurlOutcome::Done : CurlOutcome::Failed);
    if (ok)
        QCOMPARE(readFile(request.filePath), m_big);
    else
        QVERIFY(!QFileInfo::exists(request.filePath));
}

void TestCurlEngine::ftpListing()
{
    CurlRequest request;
    request.url = m_ftp.baseUrl("ftp") + "/";
    request.keepInMemory = true;
    const Result result = run(m_engine, request);
    QCOMPARE(result.outcome, CurlOutcome::Done);
    // Asking for the folder URL returns its listing as content, and file names with spaces appear
    // in it as they are.
    QVERIFY(result.content.contains("name with spaces.txt"));
    QVERIFY(result.content.contains("big.bin"));
}

void TestCurlEngine::ftpResume()
{
    CurlRequest request;
    request.url = m_ftp.baseUrl("ftp") + "/big.bin";
    request.filePath = m_out.filePath("ftp/resume.bin");
    QDir().mkpath(QFileInfo(request.filePath).absolutePath());
    writeFile(request.filePath, m_big.left(1200000));
    request.knownSize = m_big.size();
    // The resume starts at byte 1200000 of the 2000000-byte file.
    request.missing = {{1200000, -1}};
    const Result result = run(m_engine, request);
    QCOMPARE(result.outcome, CurlOutcome::Done);
    QCOMPARE(readFile(request.filePath), m_big);
}

QTEST_MAIN(TestCurlEngine)
#include "tst_curlengine.moc"

// A host that never answered in this run gets three tries in all, whatever
// the count asked for, and later transfers to it one each; a host that
// answered gets the count asked for. Each failure says what happened.
void TestCurlEngine::retriesFollowWhatTheHostDid()
{
    CurlEngine engine;
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    // A port is reserved and then closed, so connections to it are refused.
    const QString origin = QString("127.0.0.1:%1").arg(closed.serverPort());
    const QString refused = "http://" + origin + "/a.bin";
    closed.close();
    // Accepts connections (the system does it) and never says a word.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString quiet = QString("http://127.0.0.1:%1/a.bin").arg(silent.serverPort());

    const auto request = [this](const QString &url, const QString &file) {
        CurlRequest r;
        r.url = url;
        r.filePath = m_out.filePath("retries/" + file);
        // The count of 100 asked for is far above kCurlUnansweredTries, which shows the cap for
        // unanswered hosts.
        r.maxRetry = 100;
        r.unlimitedRetry = false;
        r.retryWaitMs = 100;
        // With 1000 ms, a silent server produces "no answer for 1 s" and the figure "1".
        r.timeoutMs = 1000;
        return r;
    };
    Result result = run(engine, request(refused, "refused.bin"));
    QCOMPARE(result.outcome, CurlOutcome::Failed);
    QCOMPARE(result.failure, CurlFailure::Connection);
    QCOMPARE(result.why, CurlWhy::ConnectRefused);
    QCOMPARE(result.figures, QStringList{origin});
    // kCurlUnansweredTries tries log "trying again" one time fewer than that.
    QCOMPARE(result.logs.filter("trying again").size(), kCurlUnansweredTries - 1);
    // The host is known not to answer: one try.
    result = run(engine, request(refused, "again.bin"));
    QCOMPARE(result.why, CurlWhy::ConnectRefused);
    QCOMPARE(result.logs.filter("trying again").size(), 0);

    result = run(engine, request(quiet, "silent.bin"));
    QCOMPARE(result.outcome, CurlOutcome::Failed);
    QCOMPARE(result.failure, CurlFailure::Broken);
    QCOMPARE(result.why, CurlWhy::NoAnswer);
    QCOMPARE(result.figures, QStringList{"1"});
    QVERIFY2(result.error.startsWith("no answer for 1 s"), qPrintable(result.error));
    QCOMPARE(result.logs.filter("trying again").size(), kCurlUnansweredTries - 1);

    // A certificate nobody trusts is no passing error: one try.
    QTemporaryDir certificates;
    TestServer secure;
    // The TLS server uses a certificate made in the temporary folder, which the engine does not
    // trust, so it fails on the first try.
    QVERIFY(secure.start("http_server.py", {m_root.path(), "--tls", certificates.path()}));
    result = run(engine, request(secure.baseUrl("https") + "/files/a.bin", "untrusted.bin"));
    QCOMPARE(result.outcome, CurlOutcome::Failed);
    QCOMPARE(result.failure, CurlFailure::Certificate);
    QCOMPARE(result.why, CurlWhy::Untrusted);
    QCOMPARE(result.figures, QStringList{"127.0.0.1"});
    QCOMPARE(result.logs.filter("trying again").size(), 0);

    // A server that answers, with an error that may pass: as many tries as
    // asked for.
    CurlRequest busy = request(m_http.baseUrl("http") + "/status/503", "busy.bin");
    busy.maxRetry = 4;
    const int before = int(m_http.serverLog().size());
    result = run(engine, busy);
    QCOMPARE(result.outcome, CurlOutcome::Failed);
    QCOMPARE(result.failure, CurlFailure::Server);
    QCOMPARE(result.why, CurlWhy::Answered);
    QCOMPARE(result.error, QString("the server answered 503"));
    int asked = 0;
    for (const QJsonObject &entry : m_http.serverLog().mid(before))
        asked += entry["path"].toString() == "/status/503";
    // One first request plus the 4 retries asked for gives 5 requests in the log.
    QCOMPARE(asked, 1 + busy.maxRetry);
}
