#include "engine.h"

#include "answerheader.h"
#include "base/utils.h"
#include "contract/downloadtexts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QUrl>
#include <QWaitCondition>

#include <curl/curl.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// libcurl's own read buffer per connection (its largest).
constexpr long kReceiveBufferSize = 512 * 1024;
// Blocks at least this large are written at once, not gathered.
constexpr qint64 kDirectWriteSize = 64 * 1024;
// How often progress reaches the owner.
constexpr qint64 kProgressIntervalMs = 250;
// Finished handles kept for the next transfers: each holds libcurl's read
// buffer, which would otherwise be taken and given back for every file.
constexpr std::size_t kIdleHandles = 32;
// Descriptors kept back for everything else the program opens.
constexpr int kReservedDescriptors = 128;
// Worker threads of one engine at most.
constexpr int kWorkerThreads = 2;

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QString schemeOf(const QString &url)
{
    const int colon = url.indexOf(QLatin1Char(':'));
    return colon > 0 ? url.left(colon).toLower() : QString();
}

// Host and port of an address, the port filled in from the scheme.
QString originOf(const QString &url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("ftp") ? 21 : 80;
    return parsed.host().toLower() + QLatin1Char(':') + QString::number(parsed.port(defaultPort));
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// An FTP address as libcurl must get it: its path is a path, so a blank,
// "#", "?" or a byte outside ASCII typed in it is encoded rather than taken
// for a separator; what is encoded already stays as it is.
QByteArray ftpAddress(const QString &url)
{
    const QByteArray raw = url.toUtf8();
    const qsizetype scheme = raw.indexOf("://");
    const qsizetype path = scheme < 0 ? -1 : raw.indexOf('/', scheme + 3);
    if (path < 0)
        return raw;
    QByteArray out = raw.left(path);
    for (qsizetype i = path; i < raw.size(); ++i) {
        const char c = raw.at(i);
        const bool encoded = c == '%' && i + 2 < raw.size() && isHexDigit(raw.at(i + 1)) && isHexDigit(raw.at(i + 2));
        if (quint8(c) <= 0x20 || quint8(c) >= 0x7F || c == '#' || c == '?' || (c == '%' && !encoded))
            out += '%' + QByteArray::number(quint8(c), 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    return out;
}

bool retryableCode(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return true;
    default:
        return false;
    }
}

// The certificate file and folder that SSL_CERT_FILE and SSL_CERT_DIR name
// are trusted in place of the system's, as OpenSSL's own programs do;
// without them libcurl keeps the system's store.
void trustEnvironmentCertificates(CURL *easy)
{
    static const QByteArray file = qgetenv("SSL_CERT_FILE");
    static const QByteArray folder = qgetenv("SSL_CERT_DIR");
    if (!file.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, file.constData());
    if (!folder.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAPATH, folder.constData());
}

// The kind of failure an error answer of an HTTP server is.
CurlFailure httpFailure(long httpCode)
{
    switch (httpCode) {
    case 404:
    case 410:
        return CurlFailure::NotFound;
    case 401:
    case 403:
    case 407:
        return CurlFailure::Refused;
    default:
        return CurlFailure::Server;
    }
}

// The texts of the log: the built-in English ones.
const TDownloadTexts &englishTexts()
{
    static const TDownloadTexts english;
    return english;
}

// A line of an FTP server's control connection that starts with code.
bool ftpReplyIs(const char *data, size_t length, const char *code)
{
    return length >= 3 && std::equal(code, code + 3, data);
}

// The number of a "213 N" reply line; -1 for any other line.
qint64 ftpSizeOf(const char *data, size_t length)
{
    if (!ftpReplyIs(data, length, "213") || length < 5 || data[3] != ' ')
        return -1;
    bool ok = false;
    const qint64 size = QByteArray(data + 4, qsizetype(length - 4)).trimmed().toLongLong(&ok);
    return ok && size >= 0 ? size : -1;
}

// The file name an FTP address ends with, as the server knows it; empty
// when it holds a control byte, which must never reach a command line.
QByteArray ftpFileName(const QString &url)
{
    const QByteArray path = url.toUtf8();
    const QByteArray name = QByteArray::fromPercentEncoding(path.mid(path.lastIndexOf('/') + 1));
    const bool control = std::any_of(name.cbegin(), name.cend(), [](char c) { return quint8(c) < 0x20 || c == 0x7F; });
    return control ? QByteArray() : name;
}

} // namespace

// Why a try of a transfer failed: the kind, the detail a person reads, and
// whether another try may fare better.
struct CurlProblem
{
    CurlProblem() = default;
    CurlProblem(CurlFailure kind, CurlWhy detail, QStringList values = {}, bool mayPass = false)
        : failure(kind)
        , why(detail)
        , figures(std::move(values))
        , retryable(mayPass)
    {
    }

    CurlFailure failure = CurlFailure::Other;
    CurlWhy why = CurlWhy::Library;
    QStringList figures;
    bool retryable = false;
    QString note; // libcurl's own words, for the log only

    QString english() const
    {
        const QString text = curlWhyText(englishTexts(), why, figures);
        return note.isEmpty() ? text : text + QStringLiteral(" (") + note + QLatin1Char(')');
    }
};

QString curlWhyText(const TDownloadTexts &texts, CurlWhy why, const QStringList &figures)
{
    const QString *text = &texts.WhyLibrary;
    switch (why) {
    case CurlWhy::Library: break;
    case CurlWhy::Answered: text = &texts.WhyAnswered; break;
    case CurlWhy::Unexpected: text = &texts.WhyUnexpected; break;
    case CurlWhy::NotResolved: text = &texts.WhyNotResolved; break;
    case CurlWhy::ConnectRefused: text = &texts.WhyConnectRefused; break;
    case CurlWhy::NoConnection: text = &texts.WhyNoConnection; break;
    case CurlWhy::NoAnswer: text = &texts.WhyNoAnswer; break;
    case CurlWhy::Cut: text = &texts.WhyCut; break;
    case CurlWhy::Untrusted: return figures.value(0); // the kind's text says it all
    case CurlWhy::Secure: text = &texts.WhySecure; break;
    case CurlWhy::NoResume: text = &texts.WhyNoResume; break;
    case CurlWhy::Shorter: text = &texts.WhyShorter; break;
    case CurlWhy::OtherPart: text = &texts.WhyOtherPart; break;
    case CurlWhy::SizeChanged: text = &texts.WhySizeChanged; break;
    case CurlWhy::CannotWrite: text = &texts.WhyCannotWrite; break;
    case CurlWhy::TooLarge: text = &texts.WhyTooLarge; break;
    case CurlWhy::Redirects: text = &texts.WhyRedirects; break;
    case CurlWhy::RedirectScheme: text = &texts.WhyRedirectScheme; break;
    case CurlWhy::WrongSize: text = &texts.WhyWrongSize; break;
    case CurlWhy::NoLocalName: text = &texts.WhyNoLocalName; break;
    }
    return TDownloadTexts::FillAll(*text, figures);
}



// One connection of a transfer: a byte range of the file.
struct CurlSegment
{
    CurlTransferState *owner = nullptr;
    CURL *easy = nullptr;
    qint64 pos = 0;         // next byte to go to disk
    qint64 end = -1;        // first byte not ours; -1 unknown
    QByteArray buffer;      // received, not yet written
    bool headersChecked = false;
    bool discard = false;   // an error or redirect answer: its body is not content
    bool reachedEnd = false;
    bool rangeAsked = false;
    bool paused = false;
    qint64 answeredStart = -1; // start of the range the server sent
    qint64 answeredTotal = -1; // whole size the range names; -1 unknown
    bool acceptRanges = false;
    // A reason to end found by our own callbacks.
    std::optional<CurlProblem> own;
    // Something came from the server on this try: it answers.
    bool answered = false;
    // FTP: the server said the file is on its way (150), then that it is
    // whole (226): the data connection's end was the file's end.
    bool ftpSending = false;
    bool ftpWhole = false;
    // FTP: the size the server gave, from its answer to SIZE just before
    // the transfer; -1 when it gave none.
    qint64 ftpSizeReply = -1;
    qint64 ftpAnnounced = -1;
    curl_slist *ftpCommands = nullptr;

    CurlSegment() = default;
    CurlSegment(const CurlSegment &) = delete;
    CurlSegment &operator=(const CurlSegment &) = delete;
    ~CurlSegment() { curl_slist_free_all(ftpCommands); }
    qint64 startAt = 0;     // worker clock: not before
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

class CurlWorker;

struct CurlTransferState : std::enable_shared_from_this<CurlTransferState>
{
    CurlRequest request;
    // The worker thread that runs it, set by the engine before it starts.
    CurlWorker *worker = nullptr;
    // Guarded by mutex: the figures the owner reads and the owner's pointer.
    mutable QMutex mutex;
    CurlTransfer *receiver = nullptr;
    qint64 size = -1;
    qint64 done = 0;
    bool resumable = false;
    std::vector<std::unique_ptr<CurlSegment>> segments;
    bool running = false;
    bool stopRequested = false;
    QWaitCondition stopped;

    // Worker-only.
    QString url;
    int hops = 0;
    int retries = 0;
    int fd = -1;
    bool truncateOnOpen = true;
    // A fresh download over an existing file writes beside it and replaces
    // it only once complete, so a failed answer never spoils a good copy.
    bool stageOverExisting = false;
    QString stagingPath;
    // Read by the owner too: while set, the file itself holds nothing of
    // what arrived.
    std::atomic<bool> staged{false};
    bool firstAnswerSeen = false;
    QByteArray memory;
    // Whether memory still holds every byte written to the file, in order.
    bool copyWhole = true;
    QStringList cookies;
    int cookiesReported = 0;
    qint64 pendingData = 0;
    qint64 lastProgressAt = 0;
    std::atomic<qint64> speed{0};
    qint64 speedBytes = 0;
    qint64 speedSince = 0;
    // The size the owner was last told of.
    qint64 announcedSize = -1;
    // The size is where the data ended, not what the server announced.
    bool sizeFromEnd = false;
};

// What a libcurl error that ended a try means; received is where the file
// stood then.
CurlProblem curlCodeProblem(CURLcode code, CURL *easy, const CurlTransferState &state, qint64 received)
{
    const QUrl url(state.url);
    const QString host = url.host();
    const QString origin = originOf(state.url);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return {CurlFailure::Connection, CurlWhy::NotResolved, {host}, true};
    case CURLE_COULDNT_RESOLVE_PROXY:
        return {CurlFailure::Connection, CurlWhy::NotResolved, {state.request.proxy.section(QLatin1Char(':'), 0, 0)}, true};
    case CURLE_COULDNT_CONNECT: {
        long osError = 0;
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
        if (osError == ECONNREFUSED)
            return {CurlFailure::Connection, CurlWhy::ConnectRefused, {origin}, true};
        return {CurlFailure::Connection, CurlWhy::NoConnection, {origin}, true};
    }
    case CURLE_OPERATION_TIMEDOUT: {
        // Silent before the connection was made: the server was not reached.
        curl_off_t connected = 0;
        curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
        const QString seconds = QString::number(std::max(1, state.request.timeoutMs / 1000));
        return {connected > 0 ? CurlFailure::Broken : CurlFailure::Connection, CurlWhy::NoAnswer, {seconds}, true};
    }
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return {CurlFailure::Broken, CurlWhy::Cut, {QString::number(received)}, true};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return {CurlFailure::Certificate, CurlWhy::Untrusted, {host}, false};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_CANT_GET_HOST:
        return {CurlFailure::Connection, code == CURLE_SSL_CONNECT_ERROR ? CurlWhy::Secure : CurlWhy::NoConnection,
                {origin}, true};
    case CURLE_WRITE_ERROR:
        return {CurlFailure::File, CurlWhy::CannotWrite, {state.request.filePath}};
    case CURLE_QUOTE_ERROR:
        // Only REST is asked that way without its failure left out.
        return {CurlFailure::Server, CurlWhy::NoResume};
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED: {
        long answer = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer);
        const CurlFailure failure = code == CURLE_REMOTE_FILE_NOT_FOUND ? CurlFailure::NotFound : CurlFailure::Refused;
        if (answer > 0)
            return {failure, CurlWhy::Answered, {QString::number(answer)}};
        return {failure, CurlWhy::Library, {QString::number(int(code))}};
    }
    default:
        return {CurlFailure::Other, CurlWhy::Library, {QString::number(int(code))}, retryableCode(code)};
    }
}

// What this run learnt of each host (name and port): whether it ever
// answered, and how many tries failed while it had not. The engine's
// workers share it.
struct CurlHostBook
{
    QMutex mutex;
    QSet<QString> answered;
    QHash<QString, int> failedTries;

    void markAnswered(const QString &origin)
    {
        QMutexLocker lock(&mutex);
        answered.insert(origin);
        failedTries.remove(origin);
    }

    // Counts a failed try; the tries failed so far while the host never
    // answered, 0 when it has answered once.
    int failedTry(const QString &origin)
    {
        QMutexLocker lock(&mutex);
        if (answered.contains(origin))
            return 0;
        return ++failedTries[origin];
    }
};

// ---------------------------------------------------------------------------

// The speed limit's allowance, shared by every worker of an engine so that
// the limit holds for all their transfers together.
struct CurlSpeedBudget
{
    std::atomic<qint64> limit{0};
    QMutex mutex;
    double tokens = 0;
    QElapsedTimer clock;
    qint64 lastRefill = 0;

    CurlSpeedBudget() { clock.start(); }

    // Adds what the time since the last call allows; true while some is left.
    bool refill()
    {
        const qint64 bytesPerSecond = limit.load();
        QMutexLocker lock(&mutex);
        const qint64 now = clock.elapsed();
        const qint64 elapsed = now - lastRefill;
        lastRefill = now;
        if (bytesPerSecond <= 0) {
            tokens = 0;
            return true;
        }
        // A quarter of a second of burst at most keeps the rate even.
        tokens = std::min(tokens + double(bytesPerSecond) * double(elapsed) / 1000.0, double(bytesPerSecond) / 4.0 + 1);
        return tokens > 0;
    }

    // Takes count bytes of the allowance; false when none is left.
    bool take(qint64 count)
    {
        QMutexLocker lock(&mutex);
        if (tokens <= 0)
            return false;
        tokens -= double(count);
        return true;
    }
};

class CurlWorker : public QThread
{
public:
    CurlWorker(CurlSpeedBudget *budget, CurlHostBook *hosts, int connectionShare);
    ~CurlWorker() override;

    void post(const std::shared_ptr<CurlTransferState> &state, bool start);
    // Wakes the loop so that a changed speed limit counts at once.
    void limitChanged() { wake(); }
    qint64 totalSpeed() const { return m_totalSpeed.load(); }
    int budget() const { return m_budget; }
    // Transfers started here and not yet ended.
    int load() const { return m_load.load(); }

protected:
    void run() override;

private:
    struct Command {
        std::shared_ptr<CurlTransferState> state;
        bool start;
    };
    // One call for the owner of a transfer, delivered in the owner's thread.
    struct Delivery {
        std::shared_ptr<CurlTransferState> state;
        std::function<void(CurlTransfer *)> call;
    };

    void wake();
    void takeCommands();
    void begin(const std::shared_ptr<CurlTransferState> &state);
    void end(CurlTransferState *state);
    void launch(CurlTransferState *state, CurlSegment *segment);
    void detach(CurlSegment *segment);
    void finished(CurlSegment *segment, CURLcode code);
    void fail(CurlTransferState *state, const CurlProblem &problem);
    void complete(CurlTransferState *state, CurlOutcome outcome, const CurlProblem &problem = {});
    void retryOrFail(CurlSegment *segment, const CurlProblem &problem);
    void redirect(CurlSegment *segment, const QString &target);
    bool flush(CurlSegment *segment);
    // Writes the held-back data and then extra at the segment's position.
    bool writeOut(CurlSegment *segment, const char *extra, qint64 extraLength);
    bool openFile(CurlTransferState *state);
    void closeFile(CurlTransferState *state);
    void dropStaging(CurlTransferState *state);
    void abandonStaging(CurlTransferState *state);
    std::optional<CurlProblem> commitStaging(CurlTransferState *state);
    void startDueSegments();
    void refill();
    void publish(bool force);
    // Hands everything sent during one turn of the loop to the owner's
    // thread at once: a finished small file is one wake-up of that thread,
    // not one per figure.
    void deliver();
    static void handOver(const std::vector<Delivery> &batch);
    int activeSegments() const;
    // Milliseconds until a waiting part of a running transfer may start; 0
    // when one may start now, the largest number when none waits.
    qint64 msUntilDueSegment() const;
    // How many more of its parts a transfer may run at once now.
    static int freeConnections(const CurlTransferState *state);

    template <typename F> void send(CurlTransferState *state, F &&call);
    void log(CurlTransferState *state, const QString &text);

    static size_t onWrite(char *data, size_t size, size_t count, void *user);
    static size_t onHeader(char *data, size_t size, size_t count, void *user);
    size_t write(CurlSegment *segment, const char *data, size_t length);
    bool checkAnswer(CurlSegment *segment);

    CURLM *m_multi = nullptr;
    std::vector<CURL *> m_idle;
    QMutex m_commandMutex;
    std::deque<Command> m_commands;
    std::atomic<bool> m_quit{false};
    // The loop is in (or about to enter) its wait for sockets and wake-ups.
    std::atomic<bool> m_waiting{false};
    // A wake-up was sent during the current wait: the commands that follow
    // it are taken with it. A crawl starts several files at once.
    std::atomic<bool> m_woken{false};
    std::vector<std::shared_ptr<CurlTransferState>> m_transfers;
    std::vector<Delivery> m_outbox;
    QElapsedTimer m_clock;
    CurlSpeedBudget *m_speed;
    CurlHostBook *m_hosts;
    std::atomic<qint64> m_totalSpeed{0};
    std::atomic<int> m_load{0};
    int m_budget = 64;
};

CurlWorker::CurlWorker(CurlSpeedBudget *budget, CurlHostBook *hosts, int connectionShare)
    : m_speed(budget)
    , m_hosts(hosts)
    , m_budget(connectionShare)
{
    initCurl();
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, long(m_budget));
    curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, long(std::min(m_budget, 256)));
    m_clock.start();
}

CurlWorker::~CurlWorker()
{
    m_quit.store(true);
    wake();
    wait();
    for (CURL *easy : m_idle)
        curl_easy_cleanup(easy);
    curl_multi_cleanup(m_multi);
}

void CurlWorker::wake()
{
    curl_multi_wakeup(m_multi);
}

void CurlWorker::post(const std::shared_ptr<CurlTransferState> &state, bool start)
{
    if (start)
        m_load.fetch_add(1);
    {
        QMutexLocker lock(&m_commandMutex);
        m_commands.push_back({state, start});
    }
    if (!isRunning())
        QThread::start();
    // A loop that is not waiting takes the command on its next turn: it
    // looks at the commands after saying it waits and before it does.
    if (m_waiting.load() && !m_woken.exchange(true))
        wake();
}

void CurlWorker::run()
{
    while (!m_quit.load()) {
        takeCommands();
        refill();
        startDueSegments();
        int running = 0;
        curl_multi_perform(m_multi, &running);
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CurlSegment *segment = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &segment);
            if (segment)
                finished(segment, message->data.result);
        }
        publish(false);
        deliver();
        int timeout = 100;
        if (m_speed->limit.load() > 0)
            timeout = 20;
        // A part split off or a retry waiting for its time must not sit out
        // a whole wait with no socket of its own to wake the loop.
        // At least a millisecond: a part that cannot start is not spun on.
        timeout = int(std::clamp<qint64>(msUntilDueSegment(), 1, timeout));
        m_waiting.store(true);
        bool idle = false;
        {
            QMutexLocker lock(&m_commandMutex);
            idle = m_commands.empty();
        }
        if (idle)
            curl_multi_poll(m_multi, nullptr, 0, timeout, nullptr);
        m_waiting.store(false);
        m_woken.store(false);
    }
    // Shutting down: every transfer ends where it is, its data on disk.
    takeCommands();
    for (auto &state : std::vector<std::shared_ptr<CurlTransferState>>(m_transfers))
        end(state.get());
    m_transfers.clear();
}

void CurlWorker::takeCommands()
{
    std::deque<Command> commands;
    {
        QMutexLocker lock(&m_commandMutex);
        commands.swap(m_commands);
    }
    for (Command &command : commands) {
        if (command.start) {
            begin(command.state);
        } else {
            end(command.state.get());
            if (std::erase(m_transfers, command.state) > 0)
                m_load.fetch_sub(1);
        }
    }
}

template <typename F>
void CurlWorker::send(CurlTransferState *state, F &&call)
{
    {
        QMutexLocker lock(&state->mutex);
        if (!state->receiver || state->stopRequested)
            return;
    }
    m_outbox.push_back({state->shared_from_this(), std::forward<F>(call)});
}

void CurlWorker::deliver()
{
    if (m_outbox.empty())
        return;
    // The worker object lives in the owner's thread: the batch runs there,
    // and goes with the worker should it be destroyed first.
    QMetaObject::invokeMethod(
        this, [batch = std::exchange(m_outbox, {})]() { handOver(batch); }, Qt::QueuedConnection);
}

void CurlWorker::handOver(const std::vector<Delivery> &batch)
{
    for (const Delivery &delivery : batch) {
        // Looked up for each call: an earlier one may have stopped or
        // destroyed the transfer, or started another run of it.
        CurlTransfer *receiver = nullptr;
        {
            QMutexLocker lock(&delivery.state->mutex);
            if (!delivery.state->stopRequested)
                receiver = delivery.state->receiver;
        }
        if (receiver && receiver->m_state == delivery.state)
            delivery.call(receiver);
    }
}

void CurlWorker::log(CurlTransferState *state, const QString &text)
{
    send(state, [text](CurlTransfer *t) { emit t->logLine(text); });
}

void CurlWorker::begin(const std::shared_ptr<CurlTransferState> &shared)
{
    CurlTransferState *state = shared.get();
    m_transfers.push_back(shared);
    const CurlRequest &request = state->request;
    state->url = request.url;
    state->cookies = request.cookies;
    state->speedSince = m_clock.elapsed();
    state->lastProgressAt = m_clock.elapsed();
    const qint64 startAt = m_clock.elapsed() + std::max(0, request.startDelayMs);

    QMutexLocker lock(&state->mutex);
    qint64 missingTotal = 0;
    bool resume = request.knownSize > 0 && !request.missing.isEmpty() && !request.keepInMemory;
    if (resume) {
        for (const CurlRange &range : request.missing) {
            if (range.start < 0 || range.start >= request.knownSize) {
                resume = false;
                break;
            }
        }
    }
    if (resume) {
        const bool ftpResume = schemeOf(request.url) == QLatin1String("ftp");
        for (const CurlRange &range : request.missing) {
            auto segment = std::make_unique<CurlSegment>();
            segment->owner = state;
            segment->pos = range.start;
            segment->end = range.length < 0 ? request.knownSize
                                            : std::min(request.knownSize, range.start + range.length);
            if (segment->end <= segment->pos)
                continue;
            missingTotal += segment->end - segment->pos;
            // The part up to an FTP file's announced end reads on to its
            // real end, as a first try does.
            if (ftpResume && segment->end == request.knownSize)
                segment->end = -1;
            segment->startAt = startAt;
            state->segments.push_back(std::move(segment));
        }
        state->size = request.knownSize;
        state->announcedSize = request.knownSize;
        state->done = request.knownSize - missingTotal;
        state->resumable = true;
        state->truncateOnOpen = false;
        state->stageOverExisting = false;
    } else {
        auto segment = std::make_unique<CurlSegment>();
        segment->owner = state;
        segment->startAt = startAt;
        state->segments.push_back(std::move(segment));
        state->truncateOnOpen = true;
        state->stageOverExisting = !request.keepInMemory;
    }
    state->running = true;
    if (state->segments.empty()) {
        lock.unlock();
        complete(state, CurlOutcome::Done);
    }
}

void CurlWorker::end(CurlTransferState *state)
{
    for (auto &segment : state->segments) {
        detach(segment.get());
        flush(segment.get());
    }
    closeFile(state);
    abandonStaging(state);
    QMutexLocker lock(&state->mutex);
    state->running = false;
    state->stopped.wakeAll();
}

int CurlWorker::activeSegments() const
{
    int count = 0;
    for (const auto &state : m_transfers)
        for (const auto &segment : state->segments)
            if (segment->easy)
                ++count;
    return count;
}

int CurlWorker::freeConnections(const CurlTransferState *state)
{
    int active = 0;
    for (const auto &segment : state->segments)
        if (segment->easy)
            ++active;
    const int allowed = std::clamp(state->request.threadsCount, 1, 16);
    // Until the first answer says what the server allows, one connection.
    return (state->firstAnswerSeen || state->resumable ? allowed : 1) - active;
}

qint64 CurlWorker::msUntilDueSegment() const
{
    const qint64 now = m_clock.elapsed();
    qint64 wait = std::numeric_limits<qint64>::max();
    for (const auto &state : m_transfers) {
        if (!state->running || freeConnections(state.get()) <= 0)
            continue;
        for (const auto &segment : state->segments)
            if (!segment->easy)
                wait = std::min(wait, std::max<qint64>(0, segment->startAt - now));
    }
    return wait;
}

void CurlWorker::startDueSegments()
{
    const qint64 now = m_clock.elapsed();
    for (const auto &shared : std::vector<std::shared_ptr<CurlTransferState>>(m_transfers)) {
        CurlTransferState *state = shared.get();
        if (!state->running)
            continue;
        int room = freeConnections(state);
        for (const auto &segment : state->segments) {
            if (room <= 0)
                break;
            if (!segment->easy && segment->startAt <= now) {
                launch(state, segment.get());
                --room;
            }
        }
    }
}

void CurlWorker::launch(CurlTransferState *state, CurlSegment *segment)
{
    const CurlRequest &request = state->request;
    CURL *easy = nullptr;
    if (m_idle.empty()) {
        easy = curl_easy_init();
    } else {
        // Reset when it was put aside: nothing of its last transfer is set.
        easy = m_idle.back();
        m_idle.pop_back();
    }
    segment->easy = easy;
    segment->headersChecked = false;
    segment->discard = false;
    segment->reachedEnd = false;
    segment->paused = false;
    segment->answeredStart = -1;
    segment->acceptRanges = false;
    segment->own.reset();
    segment->answered = false;
    segment->ftpSending = false;
    segment->ftpWhole = false;
    segment->ftpSizeReply = -1;
    segment->ftpAnnounced = -1;
    segment->errorBuffer[0] = 0;

    const QString scheme = schemeOf(state->url);
    const bool ftp = scheme == QLatin1String("ftp");
    curl_easy_setopt(easy, CURLOPT_URL, (ftp ? ftpAddress(state->url) : state->url.toUtf8()).constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, segment);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, segment->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlWorker::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, segment);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlWorker::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, segment);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    curl_easy_setopt(easy, CURLOPT_FILETIME, 1L);
    if (request.timeoutMs > 0) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(request.timeoutMs));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(std::max(1, request.timeoutMs / 1000)));
        if (ftp)
            curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(std::max(1, request.timeoutMs / 1000)));
    }
    if (request.port > 0 && request.port < 65536)
        curl_easy_setopt(easy, CURLOPT_PORT, long(request.port));
    if (scheme == QLatin1String("https"))
        trustEnvironmentCertificates(easy);
    if (!request.userAgent.isEmpty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.toUtf8().constData());

    // The login and the cookies go only to the host and port they were
    // given for, not to where a redirect leads.
    const bool sameOrigin = state->url == request.url || originOf(state->url) == originOf(request.url);
    if (sameOrigin && (!request.user.isEmpty() || !request.password.isEmpty())) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.toUtf8().constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.toUtf8().constData());
        if (!ftp)
            curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    }
    // Only the program's own proxy settings count, not the environment's.
    curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy.toUtf8().constData());
    if (!request.proxy.isEmpty()) {
        if (!request.proxyUser.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, request.proxyUser.toUtf8().constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, request.proxyPassword.toUtf8().constData());
            curl_easy_setopt(easy, CURLOPT_PROXYAUTH, long(request.proxyNtlm ? CURLAUTH_NTLM : CURLAUTH_BASIC));
        }
    }

    const bool fresh = segment->pos == 0 && segment->end < 0;
    const bool ftpFile = ftp && !request.ftpListing;
    if (ftpFile) {
        // libcurl would end the file where the server's SIZE says; the
        // data connection's end decides instead, and SIZE, asked just
        // before the transfer (a refusal of it not counted), is a hint.
        // libcurl then leaves out its REST: it goes last before the RETR,
        // and a server that refuses it fails the try.
        curl_easy_setopt(easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        const QByteArray name = ftpFileName(state->url);
        if (!name.isEmpty())
            segment->ftpCommands = curl_slist_append(segment->ftpCommands, QByteArray("*SIZE " + name).constData());
        if (segment->pos > 0)
            segment->ftpCommands = curl_slist_append(segment->ftpCommands, QByteArray("REST " + QByteArray::number(segment->pos)).constData());
        if (segment->ftpCommands)
            curl_easy_setopt(easy, CURLOPT_PREQUOTE, segment->ftpCommands);
    }
    if (ftp) {
        if (!request.ftpPassive)
            curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
        if (request.ftpAscii)
            curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 1L);
    } else {
        const QString referer = TSUtils::urlWithoutLogin(request.referer);
        if (!referer.isEmpty())
            curl_easy_setopt(easy, CURLOPT_REFERER, referer.toUtf8().constData());
        if (sameOrigin && !state->cookies.isEmpty())
            curl_easy_setopt(easy, CURLOPT_COOKIE, state->cookies.join(QStringLiteral("; ")).toUtf8().constData());
        // Pages kept in memory are read, not stored: let the server compress them.
        if (request.keepInMemory)
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    }

    if (fresh && request.minDate.isValid()) {
        curl_easy_setopt(easy, CURLOPT_TIMECONDITION, long(CURL_TIMECOND_IFMODSINCE));
        curl_easy_setopt(easy, CURLOPT_TIMEVALUE_LARGE, curl_off_t(request.minDate.toSecsSinceEpoch()));
    }
    segment->rangeAsked = !fresh && !ftpFile;
    if (segment->rangeAsked) {
        const QByteArray range = segment->end >= 0
            ? QByteArray::number(segment->pos) + '-' + QByteArray::number(segment->end - 1)
            : QByteArray::number(segment->pos) + '-';
        curl_easy_setopt(easy, CURLOPT_RANGE, range.constData());
    }
    curl_multi_add_handle(m_multi, easy);
}

void CurlWorker::detach(CurlSegment *segment)
{
    if (!segment->easy)
        return;
    curl_multi_remove_handle(m_multi, segment->easy);
    curl_slist_free_all(segment->ftpCommands);
    segment->ftpCommands = nullptr;
    if (m_idle.size() < kIdleHandles) {
        // Every option goes back to its default, the login with the rest.
        curl_easy_reset(segment->easy);
        m_idle.push_back(segment->easy);
    } else {
        curl_easy_cleanup(segment->easy);
    }
    segment->easy = nullptr;
}

size_t CurlWorker::onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *segment = static_cast<CurlSegment *>(user);
    const size_t length = size * count;
    segment->answered = true;
    // FTP replies come here too: 150 or 125 opens the file's data, and a
    // 226 or 250 after it says the file is whole.
    if (ftpReplyIs(data, length, "150") || ftpReplyIs(data, length, "125")) {
        segment->ftpSending = true;
        segment->ftpAnnounced = segment->ftpSizeReply;
    } else if (segment->ftpSending && (ftpReplyIs(data, length, "226") || ftpReplyIs(data, length, "250"))) {
        segment->ftpWhole = true;
    }
    // The SIZE asked last before the transfer is answered after every
    // other 213 (MDTM's), and only REST's 350 may follow it.
    if (ftpReplyIs(data, length, "213"))
        segment->ftpSizeReply = ftpSizeOf(data, length);
    else if (!ftpReplyIs(data, length, "350"))
        segment->ftpSizeReply = -1;
    const CurlAnswerHeader header = CurlAnswerHeader::parse(QByteArray(data, qsizetype(length)));
    switch (header.kind) {
    case CurlAnswerHeader::StatusLine:
        segment->headersChecked = false;
        segment->discard = false;
        segment->acceptRanges = false;
        segment->answeredStart = -1;
        segment->answeredTotal = -1;
        break;
    case CurlAnswerHeader::AcceptRanges:
        segment->acceptRanges = header.acceptsRanges;
        break;
    case CurlAnswerHeader::ContentRange:
        segment->answeredStart = header.rangeStart;
        segment->answeredTotal = header.rangeTotal;
        break;
    case CurlAnswerHeader::SetCookie: {
        CurlTransferState *state = segment->owner;
        const QString cookie = header.cookie;
        if (state->request.enableCookies && CurlAnswerHeader::keepCookie(&state->cookies, cookie)
            && state->cookiesReported < kCurlMaxReportedCookies) {
            ++state->cookiesReported;
            CurlWorker *worker = static_cast<CurlWorker *>(QThread::currentThread());
            worker->send(state, [cookie](CurlTransfer *t) {
                emit t->valueReported(QStringLiteral("cookie"), cookie);
            });
        }
        break;
    }
    case CurlAnswerHeader::Other:
        break;
    }
    return length;
}

size_t CurlWorker::onWrite(char *data, size_t size, size_t count, void *user)
{
    auto *segment = static_cast<CurlSegment *>(user);
    CurlWorker *worker = static_cast<CurlWorker *>(QThread::currentThread());
    return worker->write(segment, data, size * count);
}

bool CurlWorker::checkAnswer(CurlSegment *segment)
{
    CurlTransferState *state = segment->owner;
    const CurlRequest &request = state->request;
    segment->headersChecked = true;
    const bool ftp = schemeOf(state->url) == QLatin1String("ftp");
    long code = 0;
    curl_easy_getinfo(segment->easy, CURLINFO_RESPONSE_CODE, &code);
    if (!ftp && code != 200 && code != 206) {
        segment->discard = true;
        return true;
    }
    if (segment->rangeAsked && !ftp) {
        if (code == 200) {
            // The server sends the whole file: start over from its beginning,
            // unless other connections already hold parts of it.
            if (state->segments.size() > 1 || (segment->end >= 0 && state->size >= 0 && segment->end != state->size)) {
                segment->own = CurlProblem{CurlFailure::Changed, CurlWhy::NoResume};
                return false;
            }
            // Never give up more of the file than the answer brings back.
            curl_off_t length = -1;
            curl_easy_getinfo(segment->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            QMutexLocker lock(&state->mutex);
            if (length >= 0 && length < state->done) {
                segment->own = CurlProblem{CurlFailure::Changed, CurlWhy::Shorter,
                                           {QString::number(qint64(length)), QString::number(state->done)}};
                return false;
            }
            // The file starts again from its first byte, with the length this
            // answer gives it: nothing of the old copy is kept in it.
            state->done = 0;
            segment->pos = 0;
            segment->end = -1;
            segment->rangeAsked = false;
            segment->buffer.clear();
            state->size = -1;
            state->resumable = false;
            state->truncateOnOpen = true;
            closeFile(state);
            state->firstAnswerSeen = false;
        } else if (segment->answeredStart != segment->pos) {
            segment->own = CurlProblem{CurlFailure::Changed, CurlWhy::OtherPart};
            return false;
        } else if (segment->answeredTotal >= 0 && state->size >= 0 && segment->answeredTotal != state->size) {
            segment->own = CurlProblem{CurlFailure::Changed, CurlWhy::SizeChanged,
                                       {QString::number(segment->answeredTotal), QString::number(state->size)}};
            return false;
        }
    }

    if (!state->firstAnswerSeen) {
        state->firstAnswerSeen = true;
        curl_off_t length = -1;
        curl_easy_getinfo(segment->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        curl_off_t stamp = -1;
        curl_easy_getinfo(segment->easy, CURLINFO_FILETIME_T, &stamp);
        const bool ranges = ftp ? !request.ftpAscii : (segment->acceptRanges || code == 206);
        qint64 size = state->size;
        // An FTP server's SIZE names the whole file.
        if (ftp)
            size = size < 0 ? segment->ftpAnnounced : size;
        else if (size < 0 && length >= 0)
            size = segment->pos + length;
        {
            QMutexLocker lock(&state->mutex);
            state->size = size;
            state->resumable = ranges && size > 0;
        }
        if (size >= 0) {
            state->announcedSize = size;
            send(state, [size](CurlTransfer *t) { emit t->sizeKnown(size); });
        }
        if (stamp >= 0) {
            const QDateTime date = QDateTime::fromSecsSinceEpoch(stamp, Qt::UTC);
            send(state, [date](CurlTransfer *t) { emit t->dateKnown(date); });
        }
        // A large file from a server that serves parts is split now: this
        // connection keeps the first part, new ones take the rest.
        const int parts = std::clamp(request.threadsCount, 1, 16);
        // Content kept in memory may come compressed: its length says nothing
        // of what the decoded data holds.
        // An FTP server's size is only what it announces: the last part
        // reads on until the server closes the data, however long it is.
        const qint64 lastEnd = ftp ? -1 : size;
        if (segment->pos == 0 && segment->end < 0 && size > 0 && !request.keepInMemory) {
            QMutexLocker lock(&state->mutex);
            segment->end = lastEnd;
            if (parts > 1 && state->resumable && size >= request.minSplitSize
                && size >= parts) {
                const qint64 chunk = size / parts;
                segment->end = chunk;
                for (int i = 1; i < parts; ++i) {
                    auto extra = std::make_unique<CurlSegment>();
                    extra->owner = state;
                    extra->pos = chunk * i;
                    extra->end = i == parts - 1 ? lastEnd : chunk * (i + 1);
                    state->segments.push_back(std::move(extra));
                }
            }
        }
    }
    if (!request.keepInMemory && state->fd < 0 && !openFile(state)) {
        segment->own = CurlProblem{CurlFailure::File, CurlWhy::CannotWrite, {request.filePath}};
        return false;
    }
    // A file that can be resumed has its whole length from the start: what
    // has not come yet reads as zeros where it belongs, so the file of a
    // download stopped halfway shows how long it is and where it has holes.
    if (!request.keepInMemory && state->resumable && state->size > 0 && state->fd >= 0) {
        struct stat opened {};
        if (::fstat(state->fd, &opened) == 0 && opened.st_size < state->size)
            ::ftruncate(state->fd, off_t(state->size));
    }
    return true;
}

size_t CurlWorker::write(CurlSegment *segment, const char *data, size_t length)
{
    CurlTransferState *state = segment->owner;
    segment->answered = true;
    if (!segment->headersChecked && !checkAnswer(segment))
        return CURL_WRITEFUNC_ERROR;
    if (segment->discard)
        return length;
    qint64 take = qint64(length);
    if (segment->end >= 0)
        take = std::clamp<qint64>(segment->end - segment->pos - segment->buffer.size(), 0, take);
    if (take == 0 && length > 0) {
        // Past the end of this connection's part: the rest belongs to another.
        segment->reachedEnd = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (m_speed->limit.load() > 0 && !m_speed->take(take)) {
        segment->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (state->request.keepInMemory) {
        if (state->memory.size() + take > state->request.memoryCap) {
            segment->own = CurlProblem{CurlFailure::Other, CurlWhy::TooLarge, {QString::number(state->request.memoryCap)}};
            return CURL_WRITEFUNC_ERROR;
        }
        state->memory.append(data, qsizetype(take));
        QMutexLocker lock(&state->mutex);
        segment->pos += take;
    } else {
        if (state->request.copyCap > 0 && state->copyWhole) {
            // Only the data of a single connection, from the first byte on,
            // makes up the file in the order it arrives.
            const qint64 at = segment->pos + segment->buffer.size();
            if (state->segments.size() == 1 && at == state->memory.size()
                && at + take <= state->request.copyCap) {
                state->memory.append(data, qsizetype(take));
            } else {
                state->copyWhole = false;
                state->memory = QByteArray();
            }
        }
        // Large blocks go to the file straight from libcurl's buffer, behind
        // what is held back; small ones gather first.
        if (take >= kDirectWriteSize || segment->buffer.size() + take >= kCurlWriteBufferSize) {
            if (!writeOut(segment, data, take))
                return CURL_WRITEFUNC_ERROR;
        } else {
            segment->buffer.append(data, qsizetype(take));
        }
    }
    {
        QMutexLocker lock(&state->mutex);
        state->done += take;
        // A file that grows past its announced size: the size follows, so
        // that the parts still missing never run backwards.
        const qint64 reached = segment->pos + segment->buffer.size();
        if (segment->end < 0 && state->size >= 0 && reached > state->size && !state->request.keepInMemory)
            state->size = reached;
    }
    state->pendingData += take;
    state->speedBytes += take;
    if (segment->end >= 0 && segment->pos + segment->buffer.size() >= segment->end) {
        segment->reachedEnd = true;
        if (take < qint64(length))
            return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

bool CurlWorker::flush(CurlSegment *segment)
{
    return segment->buffer.isEmpty() || writeOut(segment, nullptr, 0);
}

bool CurlWorker::writeOut(CurlSegment *segment, const char *extra, qint64 extraLength)
{
    CurlTransferState *state = segment->owner;
    if (state->fd < 0 && !openFile(state)) {
        segment->own = CurlProblem{CurlFailure::File, CurlWhy::CannotWrite, {state->request.filePath}};
        return false;
    }
    iovec parts[2] = {{segment->buffer.data(), size_t(segment->buffer.size())},
                      {const_cast<char *>(extra), size_t(extraLength)}};
    int first = parts[0].iov_len > 0 ? 0 : 1;
    const int count = extraLength > 0 ? 2 : 1;
    qint64 at = segment->pos;
    while (first < count) {
        const ssize_t written = ::pwritev(state->fd, parts + first, count - first, off_t(at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            segment->own = CurlProblem{CurlFailure::File, CurlWhy::CannotWrite,
                                       {state->request.filePath + QStringLiteral(": ")
                                        + QString::fromLocal8Bit(strerror(errno))}};
            return false;
        }
        at += written;
        for (size_t left = size_t(written); left > 0 && first < count;) {
            const size_t used = std::min(left, parts[first].iov_len);
            parts[first].iov_base = static_cast<char *>(parts[first].iov_base) + used;
            parts[first].iov_len -= used;
            left -= used;
            if (parts[first].iov_len == 0)
                ++first;
        }
        while (first < count && parts[first].iov_len == 0)
            ++first;
    }
    QMutexLocker lock(&state->mutex);
    segment->pos = at;
    // The buffer keeps its room for the next blocks.
    segment->buffer.resize(0);
    return true;
}

bool CurlWorker::openFile(CurlTransferState *state)
{
    if (state->fd >= 0)
        return true;
    const QString path = state->request.filePath;
    if (path.isEmpty())
        return false;
    // Its folder is made only when the file cannot be created without.
    const auto openMaking = [&path](const QByteArray &name, int flags) {
        int fd = ::open(name.constData(), flags, 0644);
        if (fd < 0 && errno == ENOENT && QDir().mkpath(QFileInfo(path).absolutePath()))
            fd = ::open(name.constData(), flags, 0644);
        return fd;
    };
    const QByteArray target = QFile::encodeName(path);
    if (state->truncateOnOpen && state->stageOverExisting && state->stagingPath.isEmpty()) {
        // Most files are new: creating one needs no look at what is there.
        const int fd = openMaking(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC);
        if (fd >= 0) {
            state->fd = fd;
            state->truncateOnOpen = false;
            return true;
        }
        struct stat existing {};
        if (errno == EEXIST && ::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode)) {
            QByteArray name = QFile::encodeName(QFileInfo(path).absolutePath() + QStringLiteral("/.sivano-XXXXXX"));
            const int staged = ::mkostemp(name.data(), O_CLOEXEC);
            if (staged < 0)
                return false;
            // The new copy keeps the access rights of the one it replaces.
            ::fchmod(staged, existing.st_mode & 07777);
            state->fd = staged;
            state->stagingPath = QFile::decodeName(name);
            state->staged = true;
            state->truncateOnOpen = false;
            return true;
        }
    }
    // A link in the file's place is not written through: the name was
    // checked to lie in its folder, the link's target was not.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    if (state->truncateOnOpen)
        flags |= O_TRUNC;
    state->fd = openMaking(state->stagingPath.isEmpty() ? target : QFile::encodeName(state->stagingPath), flags);
    if (state->fd < 0)
        return false;
    state->truncateOnOpen = false;
    return true;
}

void CurlWorker::dropStaging(CurlTransferState *state)
{
    if (state->stagingPath.isEmpty())
        return;
    closeFile(state);
    ::unlink(QFile::encodeName(state->stagingPath).constData());
    state->stagingPath.clear();
    state->staged = false;
}

void CurlWorker::abandonStaging(CurlTransferState *state)
{
    if (state->stagingPath.isEmpty())
        return;
    // The old file stays; nothing of the new copy can be resumed into it.
    dropStaging(state);
    QMutexLocker lock(&state->mutex);
    state->done = 0;
    state->resumable = false;
}

std::optional<CurlProblem> CurlWorker::commitStaging(CurlTransferState *state)
{
    if (state->stagingPath.isEmpty())
        return {};
    closeFile(state);
    const QByteArray from = QFile::encodeName(state->stagingPath);
    if (::rename(from.constData(), QFile::encodeName(state->request.filePath).constData()) != 0) {
        const CurlProblem problem{CurlFailure::File, CurlWhy::CannotWrite,
                                  {state->request.filePath + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno))}};
        dropStaging(state);
        return problem;
    }
    state->stagingPath.clear();
    state->staged = false;
    return {};
}

void CurlWorker::closeFile(CurlTransferState *state)
{
    if (state->fd >= 0) {
        ::close(state->fd);
        state->fd = -1;
    }
}

void CurlWorker::finished(CurlSegment *segment, CURLcode code)
{
    CurlTransferState *state = segment->owner;
    const bool ftp = schemeOf(state->url) == QLatin1String("ftp");
    long httpCode = 0;
    curl_easy_getinfo(segment->easy, CURLINFO_RESPONSE_CODE, &httpCode);
    long unmet = 0;
    curl_easy_getinfo(segment->easy, CURLINFO_CONDITION_UNMET, &unmet);
    char *location = nullptr;
    curl_easy_getinfo(segment->easy, CURLINFO_REDIRECT_URL, &location);
    const QString target = location ? QString::fromUtf8(location) : QString();
    const QString curlError = segment->errorBuffer[0] ? QString::fromUtf8(segment->errorBuffer)
                                                      : QString::fromUtf8(curl_easy_strerror(code));
    const bool flushed = flush(segment);
    CurlProblem fromCode;
    if (code != CURLE_OK)
        fromCode = curlCodeProblem(code, segment->easy, *state, segment->pos);
    fromCode.note = curlError;
    detach(segment);
    if (segment->answered || httpCode > 0)
        m_hosts->markAnswered(originOf(state->url));

    if (segment->own || !flushed) {
        retryOrFail(segment, segment->own ? *segment->own
                                          : CurlProblem{CurlFailure::File, CurlWhy::CannotWrite, {state->request.filePath}});
        return;
    }
    // An FTP server's announced size is a guess: where it said the file was
    // whole, the file is whole, though libcurl counted on another size.
    const bool ftpWhole = ftp && segment->end < 0 && segment->ftpWhole && code == CURLE_PARTIAL_FILE;
    const bool ended = code == CURLE_OK || (code == CURLE_WRITE_ERROR && segment->reachedEnd) || ftpWhole;
    if (ended && (unmet || (!ftp && httpCode == 304))) {
        complete(state, CurlOutcome::NotModified);
        return;
    }
    if (ended && !ftp && httpCode >= 300 && httpCode < 400 && !target.isEmpty()) {
        redirect(segment, target);
        return;
    }
    if (ended && !ftp && httpCode >= 400) {
        const bool retryable = httpCode >= 500 || httpCode == 408 || httpCode == 429;
        retryOrFail(segment, {httpFailure(httpCode), CurlWhy::Answered, {QString::number(httpCode)}, retryable});
        return;
    }
    if (ended && !ftp && httpCode != 200 && httpCode != 206) {
        retryOrFail(segment, {CurlFailure::Server, CurlWhy::Unexpected, {QString::number(httpCode)}});
        return;
    }
    if (ftp && state->request.ftpListing && code == CURLE_REMOTE_ACCESS_DENIED && state->url.endsWith(QLatin1Char('/'))) {
        // The server would not enter the folder: what was listed as a link
        // (or typed with a final "/") may be a file. Whoever asked for the
        // listing decides whether to fetch that file instead.
        const QString file = state->url.chopped(1);
        log(state, QStringLiteral("Not a folder: ") + curlError);
        send(state, [file](CurlTransfer *t) { emit t->valueReported(QStringLiteral("redirect"), file); });
        complete(state, CurlOutcome::HandedOver);
        return;
    }
    if (!ended) {
        retryOrFail(segment, fromCode);
        return;
    }
    if (segment->end >= 0 && segment->pos < segment->end) {
        retryOrFail(segment, {CurlFailure::Broken, CurlWhy::Cut, {QString::number(segment->pos)}, true});
        return;
    }
    // This part is complete.
    {
        QMutexLocker lock(&state->mutex);
        if (segment->end < 0 && !state->request.keepInMemory && (ftp || state->size < 0)) {
            // It went on to the file's end: the file is as long as it showed.
            state->size = segment->pos;
            state->sizeFromEnd = true;
        } else if (state->size < 0) {
            state->size = segment->pos;
        }
        std::erase_if(state->segments, [segment](const auto &s) { return s.get() == segment; });
    }
    if (state->sizeFromEnd && state->size != state->announcedSize) {
        const qint64 size = state->size;
        state->announcedSize = size;
        send(state, [size](CurlTransfer *t) { emit t->sizeKnown(size); });
    }
    if (state->segments.empty())
        complete(state, CurlOutcome::Done);
}

void CurlWorker::redirect(CurlSegment *segment, const QString &target)
{
    CurlTransferState *state = segment->owner;
    const QString absolute = QUrl(state->url).resolved(QUrl(target)).toString();
    send(state, [absolute](CurlTransfer *t) { emit t->valueReported(QStringLiteral("redirect"), absolute); });
    if (++state->hops > state->request.maxRedirects) {
        fail(state, {CurlFailure::Other, CurlWhy::Redirects});
        return;
    }
    const QString scheme = schemeOf(absolute);
    if (scheme == QLatin1String("ftp")) {
        complete(state, CurlOutcome::HandedOver);
        return;
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        fail(state, {CurlFailure::Other, CurlWhy::RedirectScheme, {scheme}});
        return;
    }
    log(state, QStringLiteral("Redirected to ") + absolute);
    state->url = absolute;
    state->firstAnswerSeen = false;
    segment->startAt = 0;
    launch(state, segment);
}

void CurlWorker::retryOrFail(CurlSegment *segment, const CurlProblem &problem)
{
    CurlTransferState *state = segment->owner;
    const CurlRequest &request = state->request;
    qint64 done = 0;
    bool resumable = false;
    {
        QMutexLocker lock(&state->mutex);
        done = state->done;
        resumable = state->resumable;
    }
    ++state->retries;
    // A host that has not answered once in this run gets a few quick tries
    // in all, whatever the cause: a name that does not resolve or a port
    // that refuses seldom mends within a download's life. Only a host that
    // answered before gets the user's count and pause.
    const int unansweredTries = m_hosts->failedTry(originOf(state->url));
    const bool answered = unansweredTries == 0;
    const bool unlimited = answered && request.unlimitedRetry && resumable && done > 0;
    bool again = problem.retryable && (unlimited || state->retries <= request.maxRetry);
    if (!answered && unansweredTries >= kCurlUnansweredTries)
        again = false;
    if (!again) {
        fail(state, problem);
        return;
    }
    const QString text = QStringLiteral("%1, trying again (%2)").arg(problem.english()).arg(state->retries);
    send(state, [text, problem, attempt = state->retries](CurlTransfer *t) {
        emit t->retrying(text, problem.why, problem.figures, attempt);
    });
    if (!resumable || request.keepInMemory) {
        // Nothing can be kept: the next try starts from the first byte.
        QMutexLocker lock(&state->mutex);
        std::erase_if(state->segments, [segment](const auto &s) { return s.get() != segment; });
        segment->pos = 0;
        segment->end = -1;
        segment->buffer.clear();
        state->done = 0;
        state->memory.clear();
        state->firstAnswerSeen = false;
        state->truncateOnOpen = true;
        closeFile(state);
    }
    const int wait = answered ? request.retryWaitMs : std::min(request.retryWaitMs, kCurlUnansweredRetryDelayMs);
    segment->startAt = m_clock.elapsed() + std::max(0, wait);
}

void CurlWorker::fail(CurlTransferState *state, const CurlProblem &problem)
{
    complete(state, CurlOutcome::Failed, problem);
}

void CurlWorker::complete(CurlTransferState *state, CurlOutcome outcome, const CurlProblem &reason)
{
    for (auto &segment : state->segments) {
        detach(segment.get());
        flush(segment.get());
    }
    // The size on disk, from the open file where there is one.
    qint64 onDisk = -1;
    struct stat opened {};
    if (state->fd >= 0 && ::fstat(state->fd, &opened) == 0)
        onDisk = opened.st_size;
    // A file made ready for a longer announced size ends where the data did.
    if (outcome == CurlOutcome::Done && state->sizeFromEnd && state->fd >= 0 && onDisk > state->size
        && ::ftruncate(state->fd, off_t(state->size)) == 0)
        onDisk = state->size;
    closeFile(state);
    CurlProblem problem = reason;
    if (outcome == CurlOutcome::Done && !state->request.keepInMemory) {
        const qint64 size = state->size;
        const QString written = state->stagingPath.isEmpty() ? state->request.filePath : state->stagingPath;
        if (onDisk < 0)
            onDisk = QFileInfo(written).size();
        if (size > 0 && onDisk != size) {
            outcome = CurlOutcome::Failed;
            problem = {CurlFailure::File, CurlWhy::WrongSize, {QString::number(onDisk), QString::number(size)}};
        } else if (size == 0) {
            // An empty file: no data came to create or truncate it.
            openFile(state);
            closeFile(state);
        }
        if (outcome == CurlOutcome::Done) {
            if (const std::optional<CurlProblem> refused = commitStaging(state)) {
                outcome = CurlOutcome::Failed;
                problem = *refused;
            }
        }
    }
    abandonStaging(state);
    if (outcome == CurlOutcome::Done) {
        QMutexLocker lock(&state->mutex);
        state->segments.clear();
    }
    publish(true);
    QByteArray content;
    if (outcome == CurlOutcome::Done && state->request.keepInMemory)
        content = state->memory;
    else if (outcome == CurlOutcome::Done && state->request.copyCap > 0 && state->copyWhole
             && state->memory.size() == onDisk)
        content = state->memory;
    state->memory.clear();
    const QString error = outcome == CurlOutcome::Failed ? problem.english() : QString();
    send(state, [outcome, error, content, problem](CurlTransfer *t) {
        t->m_lastSize = t->size();
        t->m_lastReceived = t->received();
        t->m_lastResumable = t->resumable();
        t->m_lastMissing = t->missing();
        {
            // Nothing is delivered to it for this run any more.
            QMutexLocker lock(&t->m_state->mutex);
            t->m_state->receiver = nullptr;
        }
        t->m_state.reset();
        emit t->finished(outcome, error, content, problem.failure, problem.why, problem.figures);
    });
    {
        QMutexLocker lock(&state->mutex);
        state->running = false;
        state->stopped.wakeAll();
    }
    for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
        if (it->get() == state) {
            m_transfers.erase(it);
            m_load.fetch_sub(1);
            break;
        }
    }
}

void CurlWorker::refill()
{
    if (!m_speed->refill())
        return;
    for (const auto &state : m_transfers) {
        for (const auto &segment : state->segments) {
            if (segment->paused && segment->easy) {
                segment->paused = false;
                curl_easy_pause(segment->easy, CURLPAUSE_CONT);
            }
        }
    }
}

void CurlWorker::publish(bool force)
{
    const qint64 now = m_clock.elapsed();
    qint64 total = 0;
    for (const auto &shared : m_transfers) {
        CurlTransferState *state = shared.get();
        if (now - state->speedSince >= 1000) {
            state->speed.store(state->speedBytes * 1000 / (now - state->speedSince));
            state->speedBytes = 0;
            state->speedSince = now;
        }
        total += state->speed.load();
        if (state->pendingData > 0 && (force || now - state->lastProgressAt >= kProgressIntervalMs)) {
            const qint64 count = state->pendingData;
            state->pendingData = 0;
            state->lastProgressAt = now;
            send(state, [count](CurlTransfer *t) { emit t->dataReceived(count); });
        }
    }
    m_totalSpeed.store(total);
}

// ---------------------------------------------------------------------------

CurlEngine::CurlEngine()
    : m_speed(std::make_unique<CurlSpeedBudget>())
    , m_hosts(std::make_unique<CurlHostBook>())
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        // Two descriptors per connection at most (FTP data and control).
        m_budget = std::max<int>(8, (int(std::min<rlim_t>(limit.rlim_cur, 1 << 20)) - kReservedDescriptors) / 2);
    } else {
        m_budget = 4096;
    }
    // Two threads share the work of many short transfers (requests, files
    // made and closed); one more would only add hand-overs.
    const int workers = std::clamp(QThread::idealThreadCount() / 2, 1, kWorkerThreads);
    for (int i = 0; i < workers; ++i)
        m_workers.push_back(std::make_unique<CurlWorker>(m_speed.get(), m_hosts.get(), std::max(4, m_budget / workers)));
}

CurlEngine::~CurlEngine() = default;

void CurlEngine::setSpeedLimit(qint64 bytesPerSecond)
{
    const qint64 limit = std::max<qint64>(0, bytesPerSecond);
    // Set before every transfer: only a change wakes the loops.
    if (m_speed->limit.exchange(limit) == limit)
        return;
    for (const auto &worker : m_workers)
        worker->limitChanged();
}

qint64 CurlEngine::totalSpeed() const
{
    qint64 total = 0;
    for (const auto &worker : m_workers)
        total += worker->totalSpeed();
    return total;
}

int CurlEngine::connectionBudget() const
{
    return m_budget;
}

void CurlEngine::start(const std::shared_ptr<CurlTransferState> &state)
{
    // The least busy worker takes it; the state remembers which.
    CurlWorker *chosen = m_workers.front().get();
    for (const auto &worker : m_workers)
        if (worker->load() < chosen->load())
            chosen = worker.get();
    state->worker = chosen;
    chosen->post(state, true);
}

void CurlEngine::stop(const std::shared_ptr<CurlTransferState> &state)
{
    if (state->worker)
        state->worker->post(state, false);
    QMutexLocker lock(&state->mutex);
    state->stopRequested = true;
    while (state->running) {
        if (!state->stopped.wait(&state->mutex, 10000))
            break;
    }
}

// ---------------------------------------------------------------------------

CurlTransfer::CurlTransfer(CurlEngine *engine, const CurlRequest &request, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_request(request)
{
}

CurlTransfer::~CurlTransfer()
{
    stop();
}

void CurlTransfer::start()
{
    stop();
    m_state = std::make_shared<CurlTransferState>();
    m_state->request = m_request;
    m_state->receiver = this;
    m_state->running = true;
    m_state->size = m_request.knownSize;
    m_engine->start(m_state);
}

void CurlTransfer::stop()
{
    if (!m_state)
        return;
    std::shared_ptr<CurlTransferState> state = m_state;
    m_engine->stop(state);
    m_lastSize = size();
    m_lastReceived = received();
    m_lastResumable = resumable();
    m_lastMissing = missing();
    {
        QMutexLocker lock(&state->mutex);
        state->receiver = nullptr;
    }
    m_state.reset();
}

bool CurlTransfer::isRunning() const
{
    return m_state != nullptr;
}

qint64 CurlTransfer::size() const
{
    if (!m_state)
        return m_lastSize;
    QMutexLocker lock(&m_state->mutex);
    return m_state->size;
}

qint64 CurlTransfer::received() const
{
    if (!m_state)
        return m_lastReceived;
    QMutexLocker lock(&m_state->mutex);
    return m_state->done;
}

qint64 CurlTransfer::speed() const
{
    return m_state ? m_state->speed.load() : 0;
}

bool CurlTransfer::resumable() const
{
    if (!m_state)
        return m_lastResumable;
    QMutexLocker lock(&m_state->mutex);
    return m_state->resumable;
}

bool CurlTransfer::staged() const
{
    return m_state && m_state->staged.load();
}

int CurlTransfer::connectionCount() const
{
    if (!m_state)
        return 0;
    QMutexLocker lock(&m_state->mutex);
    return int(m_state->segments.size());
}

QList<CurlRange> CurlTransfer::missing() const
{
    if (!m_state)
        return m_lastMissing;
    QMutexLocker lock(&m_state->mutex);
    QList<CurlRange> parts;
    for (const auto &segment : m_state->segments) {
        const qint64 end = segment->end >= 0 ? segment->end : m_state->size;
        parts.append({segment->pos, end >= 0 ? end - segment->pos : -1});
    }
    std::sort(parts.begin(), parts.end(), [](const CurlRange &a, const CurlRange &b) { return a.start < b.start; });
    return parts;
}
