#pragma once

#include "engine.h"
#include "ftpreplies.h"
#include "problem.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class CurlWorker;
struct CurlTransferState;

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
    // FTP: what the control connection said of the file on this try.
    CurlFtpReplies ftp;
    curl_slist *ftpCommands = nullptr;

    CurlSegment() = default;
    CurlSegment(const CurlSegment &) = delete;
    CurlSegment &operator=(const CurlSegment &) = delete;
    ~CurlSegment() { curl_slist_free_all(ftpCommands); }
    qint64 startAt = 0;     // worker clock: not before
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// A transfer as its worker runs it, shared with the CurlTransfer that
// started it.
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
