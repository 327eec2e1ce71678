/*
 * Checks how a failed try becomes a CurlProblem. fromCode reads a libcurl error code together with
 * an easy handle, the request and a byte count, and fromAnswer reads an HTTP answer code. Each row
 * gives the failure kind, the reason, the figures the reason's text is filled with, and whether
 * the transfer tries again. The texts test then builds the English log line from the reason and
 * libcurl's own note. libcurl is set up once for the whole run, because codes makes and frees a
 * real easy handle in every row.
 */
#include "problem.h"

#include "contract/downloadtexts.h"

#include <QTest>

// What a failed try is taken for: the reason a person reads, and whether
// the transfer tries again.
class TestCurlProblem : public QObject
{
    Q_OBJECT

private slots:
    // curl_global_init must come before the curl_easy_init in codes, and the matching cleanup runs
    // once after the last row.
    void initTestCase() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    void cleanupTestCase() { curl_global_cleanup(); }

    // libcurl's errors, with a handle that learnt nothing (no connection,
    // no answer code), as when the server was never reached.
    void codes_data()
    {
        // Codes and enum values are carried as int and compared as int in codes, so the columns
        // hold only plain types.
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("why");
        QTest::addColumn<QStringList>("figures");
        QTest::addColumn<bool>("retryable");

        // The host is in mixed case and the port is explicit. The figures expect the host
        // lowercased ("files.example") and port 8080 kept, as the "no connection" row shows.
        const QString http = QStringLiteral("http://Files.Example:8080/a.zip");
        // Keeps each row to one call and casts the enums to int in the order the columns were
        // added.
        const auto row = [](const char *name, const QString &url, CURLcode code, CurlFailure failure, CurlWhy why,
                            const QStringList &figures, bool retryable) {
            QTest::newRow(name) << url << int(code) << int(failure) << int(why) << figures << retryable;
        };
        row("name not resolved", http, CURLE_COULDNT_RESOLVE_HOST, CurlFailure::Connection, CurlWhy::NotResolved,
            {QStringLiteral("files.example")}, true);
        // The figure is the proxy host from request.proxy "proxy.example:3128", set in codes,
        // without its port.
        row("proxy not resolved", http, CURLE_COULDNT_RESOLVE_PROXY, CurlFailure::Connection, CurlWhy::NotResolved,
            {QStringLiteral("proxy.example")}, true);
        row("no connection", http, CURLE_COULDNT_CONNECT, CurlFailure::Connection, CurlWhy::NoConnection,
            {QStringLiteral("files.example:8080")}, true);
        // The port comes from the scheme where the address gives none.
        row("no connection, https", QStringLiteral("https://files.example/a"), CURLE_COULDNT_CONNECT,
            CurlFailure::Connection, CurlWhy::NoConnection, {QStringLiteral("files.example:443")}, true);
        // An ftp address with no port gets 21, just as https gets 443 in the row above.
        row("no PASV connection", QStringLiteral("ftp://files.example/a"), CURLE_FTP_CANT_GET_HOST,
            CurlFailure::Connection, CurlWhy::NoConnection, {QStringLiteral("files.example:21")}, true);
        row("no secure connection", http, CURLE_SSL_CONNECT_ERROR, CurlFailure::Connection, CurlWhy::Secure,
            {QStringLiteral("files.example:8080")}, true);
        // Silent before any connection was made: the server was not reached.
        row("silent server", http, CURLE_OPERATION_TIMEDOUT, CurlFailure::Connection, CurlWhy::NoAnswer,
            {QStringLiteral("2")}, true);
        // The 4096 passed to fromCode comes back as the figure in both cut rows.
        row("cut short", http, CURLE_PARTIAL_FILE, CurlFailure::Broken, CurlWhy::Cut, {QStringLiteral("4096")}, true);
        row("nothing came", http, CURLE_GOT_NOTHING, CurlFailure::Broken, CurlWhy::Cut, {QStringLiteral("4096")}, true);
        // A certificate failure and a local write error are not retried, while every connection
        // and broken-transfer row above is.
        row("untrusted certificate", http, CURLE_PEER_FAILED_VERIFICATION, CurlFailure::Certificate,
            CurlWhy::Untrusted, {QStringLiteral("files.example")}, false);
        // The figure is request.filePath as set in codes.
        row("file not writable", http, CURLE_WRITE_ERROR, CurlFailure::File, CurlWhy::CannotWrite,
            {QStringLiteral("/downloads/a.zip")}, false);
        // CURLE_QUOTE_ERROR is taken for a refused resume and carries no figures.
        row("resume refused", http, CURLE_QUOTE_ERROR, CurlFailure::Server, CurlWhy::NoResume, {}, false);
        // Without the server's answer code, libcurl's number says which.
        row("no such file", http, CURLE_REMOTE_FILE_NOT_FOUND, CurlFailure::NotFound, CurlWhy::Library,
            {QString::number(int(CURLE_REMOTE_FILE_NOT_FOUND))}, false);
        row("login refused", http, CURLE_LOGIN_DENIED, CurlFailure::Refused, CurlWhy::Library,
            {QString::number(int(CURLE_LOGIN_DENIED))}, false);
        row("another error", http, CURLE_UNSUPPORTED_PROTOCOL, CurlFailure::Other, CurlWhy::Library,
            {QString::number(int(CURLE_UNSUPPORTED_PROTOCOL))}, false);
    }
    // The fresh easy handle has run no transfer, so it has no connection and no answer code, which
    // stands for a server never reached. It is freed before the comparisons because a failing
    // QCOMPARE returns from the function and would skip the cleanup.
    void codes()
    {
        QFETCH(QString, url);
        QFETCH(int, code);
        QFETCH(int, failure);
        QFETCH(int, why);
        QFETCH(QStringList, figures);
        QFETCH(bool, retryable);

        // Only the fields the figures draw on are set: the file path, the proxy, and the timeout
        // that the silent-server row expects as "2".
        CurlRequest request;
        request.url = url;
        request.filePath = QStringLiteral("/downloads/a.zip");
        request.proxy = QStringLiteral("proxy.example:3128");
        request.timeoutMs = 2500;
        CURL *easy = curl_easy_init();
        const CurlProblem problem = CurlProblem::fromCode(CURLcode(code), easy, request, url, 4096);
        curl_easy_cleanup(easy);
        QCOMPARE(int(problem.failure), failure);
        QCOMPARE(int(problem.why), why);
        QCOMPARE(problem.figures, figures);
        QCOMPARE(problem.retryable, retryable);
    }

    // An HTTP server's error answers: which mean the file is not there or
    // not for us, and which may pass.
    void answers_data()
    {
        // Only 408, 429 and the 5xx codes are retried. 401, 403 and 407 count as Refused, and 404
        // and 410 as NotFound.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("retryable");
        QTest::newRow("400") << 400 << int(CurlFailure::Server) << false;
        QTest::newRow("401") << 401 << int(CurlFailure::Refused) << false;
        QTest::newRow("403") << 403 << int(CurlFailure::Refused) << false;
        QTest::newRow("404") << 404 << int(CurlFailure::NotFound) << false;
        QTest::newRow("407") << 407 << int(CurlFailure::Refused) << false;
        QTest::newRow("408") << 408 << int(CurlFailure::Server) << true;
        QTest::newRow("410") << 410 << int(CurlFailure::NotFound) << false;
        QTest::newRow("429") << 429 << int(CurlFailure::Server) << true;
        QTest::newRow("500") << 500 << int(CurlFailure::Server) << true;
        QTest::newRow("503") << 503 << int(CurlFailure::Server) << true;
    }
    void answers()
    {
        QFETCH(int, code);
        QFETCH(int, failure);
        QFETCH(bool, retryable);
        // fromAnswer takes no handle or request, so the reason is always Answered and the code
        // itself is the only figure.
        const CurlProblem problem = CurlProblem::fromAnswer(code);
        QCOMPARE(int(problem.failure), failure);
        QCOMPARE(problem.why, CurlWhy::Answered);
        QCOMPARE(problem.figures, QStringList{QString::number(code)});
        QCOMPARE(problem.retryable, retryable);
    }

    // The log's line: the detail in English, libcurl's own words after it;
    // the reader's language gets the detail alone.
    void texts()
    {
        // The detail is filled from TDownloadTexts with the figures. english() returns it alone
        // while note is empty, and appends the note in parentheses once note is set.
        CurlProblem problem = CurlProblem::fromAnswer(404);
        const QString detail = curlWhyText(TDownloadTexts(), problem.why, problem.figures);
        QVERIFY(detail.contains(QLatin1String("404")));
        QCOMPARE(problem.english(), detail);
        problem.note = QStringLiteral("The requested URL returned error: 404");
        QCOMPARE(problem.english(), detail + QStringLiteral(" (The requested URL returned error: 404)"));
        // For Untrusted the text is the host alone, so the figure is the whole detail.
        QCOMPARE(curlWhyText(TDownloadTexts(), CurlWhy::Untrusted, {QStringLiteral("files.example")}),
                 QStringLiteral("files.example"));
    }
};

// Only a QCoreApplication is made, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestCurlProblem)
#include "tst_curlproblem.moc"
