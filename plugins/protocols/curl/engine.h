#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A libcurl transfer engine: a worker thread or two, each driving its share
// of the owner's transfers through a multi handle of its own; results come
// back as signals of CurlTransfer objects, in the thread those objects live
// in.

struct CurlRange
{
    qint64 start = 0;
    qint64 length = -1; // -1: up to the end of the file
    bool operator==(const CurlRange &other) const = default;
};

// Redirects followed before a transfer gives up.
inline constexpr int kCurlMaxRedirects = 10;
// Content kept in memory (pages, listings) is cut off past this size.
inline constexpr qint64 kCurlMaxMemoryContent = 64LL * 1024 * 1024;
// A file up to this size is also kept in memory while it is written, and
// handed over with the finished transfer, so its reader need not read it back.
inline constexpr qint64 kCurlMaxCopiedContent = 256 * 1024;
// Received data is written to disk in blocks of this size.
inline constexpr qint64 kCurlWriteBufferSize = 1024 * 1024;
// Cookies one transfer keeps and sends (a server's share as RFC 6265 6.1
// suggests), the size of one, and how many it reports to its owner.
inline constexpr int kCurlMaxCookies = 50;
inline constexpr qsizetype kCurlMaxCookieSize = 4096;
inline constexpr int kCurlMaxReportedCookies = 3000;
// Pause before a failed transfer is tried again, unless the request says.
inline constexpr int kCurlRetryDelayMs = 1000;
// A host that has not answered once in this run gets this many tries in all,
// this far apart at most: a name that does not resolve or a port that refuses
// is given up in seconds, a host that stays silent after a few time-outs.
inline constexpr int kCurlUnansweredTries = 3;
inline constexpr int kCurlUnansweredRetryDelayMs = 3000;

struct CurlRequest
{
    QString url;
    QString filePath;            // where the content goes, unless kept in memory
    bool keepInMemory = false;
    qint64 memoryCap = kCurlMaxMemoryContent;
    qint64 copyCap = 0;          // a file at most this long comes with its content
    QString user;
    QString password;
    QString referer;
    QString userAgent;
    QStringList cookies;         // "name=value" texts sent with the request
    bool enableCookies = true;   // report cookies the server sets
    QString proxy;               // "host:port"; empty for none
    QString proxyUser;
    QString proxyPassword;
    bool proxyNtlm = false;
    int timeoutMs = 20000;       // connect and read time-out; 0 for none
    int maxRetry = 0;
    int retryWaitMs = kCurlRetryDelayMs; // pause before a retry
    bool unlimitedRetry = false; // retry for ever once part of the file is here
    int threadsCount = 1;
    qint64 minSplitSize = 500000;
    QDateTime minDate;           // only a newer file is fetched
    bool ftpListing = false;     // the address names a folder to list
    bool ftpAscii = false;
    bool ftpPassive = true;
    int port = 0;                // 0: the address's own port
    int startDelayMs = 0;
    int maxRedirects = kCurlMaxRedirects;
    // Resuming: the size of the whole file and the parts still missing.
    qint64 knownSize = -1;
    QList<CurlRange> missing;
};

enum class CurlOutcome {
    Done,        // everything received and written
    NotModified, // the file is not newer than the minimum date; nothing written
    HandedOver,  // redirected to another protocol (the "redirect" value says where)
    Failed,
};

// What a failed transfer ran into, for the reason a person reads; the
// error text gives the details.
enum class CurlFailure {
    Other,
    File,        // the local file could not be written
    NotFound,    // the server has no such file
    Refused,     // the server refused the login or the access
    Server,      // another error answer of the server
    Connection,  // the server could not be reached
    Broken,      // the server stopped answering, or the connection broke
    Certificate, // the server's certificate is not trusted
    Changed,     // the file on the server is not the one partly received
};

// Which detail a failure's reason gives; the figures that go in it come
// with it.
enum class CurlWhy {
    Library,        // another error of libcurl: its number
    Answered,       // the server's error answer: its code
    Unexpected,     // an answer that is neither a file nor an error: its code
    NotResolved,    // the host name
    ConnectRefused, // host:port
    NoConnection,   // host:port
    NoAnswer,       // seconds waited
    Cut,            // bytes received before the connection broke
    Untrusted,      // the host name
    Secure,         // host:port
    NoResume,
    Shorter,        // bytes sent, bytes already here
    OtherPart,
    SizeChanged,    // new size, old size
    CannotWrite,    // the file, and why
    TooLarge,       // the limit
    Redirects,
    RedirectScheme, // the scheme
    WrongSize,      // bytes on disk, bytes expected
    NoLocalName,    // the address
};

class TDownloadTexts;
// The detail of a failure in the language of texts.
QString curlWhyText(const TDownloadTexts &texts, CurlWhy why, const QStringList &figures);

class CurlEngine;
struct CurlTransferState;

class CurlTransfer : public QObject
{
    Q_OBJECT
public:
    CurlTransfer(CurlEngine *engine, const CurlRequest &request, QObject *parent = nullptr);
    ~CurlTransfer() override;

    const CurlRequest &request() const { return m_request; }
    void setRequest(const CurlRequest &request) { m_request = request; }

    void start();
    // Ends the transfer and waits until its file is closed; no signal follows.
    void stop();
    bool isRunning() const;

    qint64 size() const;
    qint64 received() const;
    qint64 speed() const;
    bool resumable() const;
    // A fresh copy over an existing file goes to a file beside it, which
    // replaces it once whole: until then the file has none of it.
    bool staged() const;
    int connectionCount() const;
    // The parts of the file not yet on disk; empty once done.
    QList<CurlRange> missing() const;

signals:
    void sizeKnown(qint64 size);
    void dateKnown(const QDateTime &date);
    void dataReceived(qint64 count);
    void valueReported(const QString &name, const QString &value);
    void logLine(const QString &text);
    // A try failed and another follows: text says so in English, for the
    // log; why and figures give the cause in the reader's language.
    void retrying(const QString &text, CurlWhy why, const QStringList &figures, int attempt);
    // error is the failure's detail in English, for the log; why and
    // figures give it in the reader's language.
    void finished(CurlOutcome outcome, const QString &error, const QByteArray &content, CurlFailure failure,
                  CurlWhy why, const QStringList &figures);

private:
    friend class CurlEngine;
    friend class CurlWorker;
    CurlEngine *m_engine;
    CurlRequest m_request;
    std::shared_ptr<CurlTransferState> m_state;
    // Last figures of a stopped or finished transfer.
    qint64 m_lastSize = -1;
    qint64 m_lastReceived = 0;
    bool m_lastResumable = false;
    QList<CurlRange> m_lastMissing;
};

class CurlWorker;
struct CurlSpeedBudget;
struct CurlHostBook;

class CurlEngine
{
public:
    CurlEngine();
    ~CurlEngine();
    CurlEngine(const CurlEngine &) = delete;
    CurlEngine &operator=(const CurlEngine &) = delete;

    // Bytes per second shared by every transfer; 0 for no limit.
    void setSpeedLimit(qint64 bytesPerSecond);
    qint64 totalSpeed() const;
    // Connections the engine may hold open at once, from the descriptor limit.
    int connectionBudget() const;

private:
    friend class CurlTransfer;
    void start(const std::shared_ptr<CurlTransferState> &state);
    void stop(const std::shared_ptr<CurlTransferState> &state);

    std::unique_ptr<CurlSpeedBudget> m_speed;
    std::unique_ptr<CurlHostBook> m_hosts;
    std::vector<std::unique_ptr<CurlWorker>> m_workers;
    int m_budget = 64;
};
