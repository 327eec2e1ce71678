/*
 * Runs one NntpRequest over its own NntpSession and turns the server's replies into the transfer's
 * signals. start() opens the session; once greeting and login are done, onReady sends LIST or
 * NEWGROUPS for a group list, or GROUP and then XOVER for headers or ARTICLE for an article. Each
 * session failure reaches onFailed, which either reconnects after retryWaitMs or gives up. The
 * ending paths set m_done, which turns later failures and pending reconnects into nothing. A
 * header listing keeps m_nextIndex across attempts so a retry resumes after the last header
 * received; an article that arrives is decoded and stored through NntpPostStore.
 */
#include "transfer.h"

#include "articledecoder.h"
#include "grouplist.h"
#include "overview.h"
#include "poststore.h"

#include "base/utils.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

namespace {

// Log lines that explain a failure start with "=": the windows that report a
// failed download show exactly those.
QString problem(const QString &text)
{
    return QLatin1Char('=') + text;
}

// A reply as the log shows it: its code, a blank and at most the first 200 bytes of its text, e.g.
// "423 no article".
QString replyText(const NntpReply &reply)
{
    return QStringLiteral("%1 %2").arg(reply.code).arg(QString::fromUtf8(reply.text.left(200)));
}

} // namespace

// The session is a child of the transfer and is deleted with it. Its failures go to the retry
// logic, while its byte counts and log lines are passed on unchanged as received and logLine.
NntpTransfer::NntpTransfer(const NntpRequest &request, QObject *parent)
    : QObject(parent)
    , m_request(request)
    , m_session(new NntpSession(this))
{
    connect(m_session, &NntpSession::failed, this, &NntpTransfer::onFailed);
    connect(m_session, &NntpSession::dataReceived, this, &NntpTransfer::received);
    connect(m_session, &NntpSession::logLine, this, &NntpTransfer::logLine);
}

void NntpTransfer::start()
{
    connectSession();
}

void NntpTransfer::stop()
{
    // Set first so that a reconnect already queued by onFailed finds it in connectSession and does
    // not open the session again.
    m_done = true;
    m_session->abort();
}

void NntpTransfer::connectSession()
{
    // Reached from start() and from the retry timer; after stop or giveUp it does nothing.
    if (m_done)
        return;
    ++m_attempt;
    // Where this attempt's headers begin, so onFailed can tell whether the attempt got any
    // further.
    m_attemptStart = m_nextIndex;
    m_session->open(m_request.server, [this] { onReady(); });
}

void NntpTransfer::onReady()
{
    // Headers and articles both need GROUP first: for headers its low and high article numbers
    // bound the XOVER range, for an article they are ignored.
    switch (m_request.kind) {
    case NntpRequest::GroupList:
        fetchGroupList();
        break;
    case NntpRequest::Headers:
        selectGroup([this](qint64 low, qint64 high) { fetchHeaders(low, high); });
        break;
    case NntpRequest::Article:
        selectGroup([this](qint64, qint64) { fetchArticle(); });
        break;
    }
}

void NntpTransfer::onFailed(const QString &error, bool retryable)
{
    if (m_done)
        return;
    // A failure the session marks as not retryable ends the transfer at once, whatever retries are
    // left.
    if (!retryable) {
        giveUp(error);
        return;
    }
    // A server that has not greeted us once since the program started is
    // down or not a news server: a few tries tell, and the reason is its own.
    if (m_attempt >= NeverAnsweredTries && !NntpSession::hostAnswered(m_request.server.host, m_request.server.port)) {
        giveUp(error);
        return;
    }
    emit logLine(problem(error));
    // A header listing goes on where it stopped, so it may retry for as long
    // as each attempt gets further; an article starts over every time.
    const bool progressing = m_request.kind == NntpRequest::Headers && m_request.unlimitedRetry
                             && m_nextIndex > m_attemptStart;
    // m_attempt counts attempts made, so with maxRetry 100 the 101st failure gives up. A header
    // listing whose attempt began at 1000 and reached 1500 counts as progressing and keeps trying
    // past that limit.
    if (m_attempt > m_request.maxRetry && !progressing) {
        giveUp(tr("Giving up after %n attempt(s)", nullptr, m_attempt));
        return;
    }
    emit logLine(tr("%1, trying again (%2)").arg(error).arg(m_attempt));
    // The timer has this as its context, so the reconnect is dropped if the transfer is deleted
    // first.
    QTimer::singleShot(m_request.retryWaitMs, this, &NntpTransfer::connectSession);
}

void NntpTransfer::giveUp(const QString &error)
{
    // A second ending finds m_done set and does nothing, so the failure is reported once.
    if (m_done)
        return;
    m_done = true;
    emit logLine(problem(error));
    // The session is aborted before finished is emitted, so it sends no further signal; finished
    // carries no file name.
    m_session->abort();
    emit finished(false, QString(), QByteArray());
}

void NntpTransfer::failWithFile(const QString &fileName, const QString &error)
{
    // The same ending as giveUp, but finished carries the name of the damaged file that was kept
    // on disk.
    if (m_done)
        return;
    m_done = true;
    emit logLine(problem(error));
    m_session->abort();
    emit finished(false, fileName, QByteArray());
}

void NntpTransfer::reportAbsentParts()
{
    // Counts across all posts: once MaxAbsentParts numbers are listed, the inner loop stops for
    // this and every later post. A post of 5 parts with parts {1, 2, 4} seen is reported as absent
    // [3, 5]; a post with every part seen emits nothing.
    int reported = 0;
    for (auto it = m_seenPosts.cbegin(); it != m_seenPosts.cend(); ++it) {
        QList<int> absent;
        for (int part = 1; part <= it->partsCount && reported < MaxAbsentParts; ++part) {
            if (!it->parts.contains(part)) {
                absent.append(part);
                ++reported;
            }
        }
        if (!absent.isEmpty())
            emit partsAbsent(it.key(), absent);
    }
    // Cleared so that each listing reports its posts once.
    m_seenPosts.clear();
}

void NntpTransfer::succeed(const QString &fileName, const QByteArray &content)
{
    // Marks the transfer done before reporting success, so a failure signal that still arrives is
    // ignored by onFailed.
    m_done = true;
    emit finished(true, fileName, content);
}

void NntpTransfer::selectGroup(std::function<void(qint64, qint64)> next)
{
    m_session->command("GROUP " + m_request.group.toUtf8(), [this, next](const NntpReply &reply) {
        // Any other code, such as a group the server does not carry, is a final refusal and is not
        // retried.
        if (reply.code != 211) {
            giveUp(tr("Group %1 refused: %2").arg(m_request.group, replyText(reply)));
            return;
        }
        // A 211 text reads "count low high group", e.g. "5 1 5 misc.test" gives low 1 and high 5;
        // a missing word yields 0.
        const QList<QByteArray> words = reply.text.simplified().split(' ');
        next(words.value(1).toLongLong(), words.value(2).toLongLong());
    });
}

void NntpTransfer::fetchGroupList()
{
    // An update asks only for groups created since the list file was last written, taking its
    // modification time in UTC; without a file it falls back to the full LIST.
    const bool update = m_request.update && QFileInfo::exists(m_request.listFile);
    QByteArray command = "LIST";
    int code = 215;
    if (update) {
        const QDateTime since = QFileInfo(m_request.listFile).lastModified().toUTC();
        command = "NEWGROUPS " + since.toString(QStringLiteral("yyyyMMdd HHmmss")).toLatin1() + " GMT";
        code = 231;
    }
    // Shared by the line handler, which fills it, and the reply handler, which writes it out.
    auto groups = std::make_shared<QList<NntpGroupEntry>>();
    m_session->commandWithBlock(
        command, code,
        [this, groups](const QByteArray &line) {
            NntpGroupEntry entry;
            // A line that does not parse as a group entry is skipped; the listing goes on.
            if (!NntpGroupList::parseListLine(line, &entry))
                return true;
            // The group one past MaxGroups stops the transfer through reject, which reports a
            // failure another attempt would meet again.
            if (groups->size() >= NntpGroupList::MaxGroups) {
                m_session->reject(tr("The server lists more than %1 groups").arg(NntpGroupList::MaxGroups));
                return false;
            }
            groups->append(entry);
            return true;
        },
        [this, groups, update, code](const NntpReply &reply) {
            // A reply code other than the one the command expects is a refusal.
            if (reply.code != code) {
                giveUp(tr("Group list refused: %1").arg(replyText(reply)));
                return;
            }
            // The server is no longer needed once the block is in; the file is written after
            // closing.
            m_session->close();
            qsizetype count = groups->size();
            QList<NntpGroupEntry> all = *groups;
            // An update keeps the groups already in the file and adds only unseen names, up to
            // MaxGroups; count becomes the number added. A file of 10 groups and a NEWGROUPS reply
            // of 3, one already known, writes 12 groups and reports 2.
            if (update) {
                all = NntpGroupList::read(m_request.listFile);
                QSet<QByteArray> known;
                for (const NntpGroupEntry &g : all)
                    known.insert(g.name);
                count = 0;
                for (const NntpGroupEntry &g : *groups) {
                    if (!known.contains(g.name) && all.size() < NntpGroupList::MaxGroups) {
                        all.append(g);
                        known.insert(g.name);
                        ++count;
                    }
                }
            }
            QString error;
            if (!NntpGroupList::write(m_request.listFile, all, &error)) {
                giveUp(tr("Cannot write %1: %2").arg(m_request.listFile, error));
                return;
            }
            emit logLine(tr("%n group(s) written to %1", nullptr, int(count)).arg(m_request.listFile));
            // The number just listed for a full list, or just added for an update.
            emit valueFound(QStringLiteral("groupscount"), QString::number(count));
            succeed(m_request.listFile, QByteArray());
        });
}

void NntpTransfer::fetchHeaders(qint64 low, qint64 high)
{
    // The first number asked for: startAt or the group's low, then no earlier than where a
    // previous attempt stopped, then within the newest lastHeaders, and never below low. With low
    // 100, high 10000, no startAt and lastHeaders 500, the first attempt starts at 9501; a retry
    // after header 9799 starts at 9800.
    qint64 start = m_request.startAt >= 0 ? m_request.startAt : low;
    if (m_nextIndex > start)
        start = m_nextIndex;
    if (m_request.lastHeaders > 0)
        start = qMax(start, high - m_request.lastHeaders + 1);
    start = qMax(start, low);
    // At most MaxHeaders numbers are asked for; older ones are dropped with a problem line.
    if (high - start + 1 > MaxHeaders) {
        start = high - MaxHeaders + 1;
        emit logLine(problem(tr("Only the newest %1 headers are fetched").arg(MaxHeaders)));
    }
    // m_nextIndex is -1 only before the first attempt's listing, so minid is reported once.
    if (m_nextIndex < 0)
        emit valueFound(QStringLiteral("minid"), QString::number(low));
    m_nextIndex = start;
    auto finish = [this] {
        m_session->close();
        // One below the next number to fetch: the highest header received, or start minus one when
        // none came; never negative.
        emit valueFound(QStringLiteral("maxid"), QString::number(qMax<qint64>(0, m_nextIndex - 1)));
        reportAbsentParts();
        succeed(QString(), QByteArray());
    };
    // Nothing left in the range, e.g. a retry that already reached high: no XOVER is sent and the
    // listing ends as done.
    if (start > high) {
        finish();
        return;
    }
    const qint64 total = high - start + 1;
    auto count = std::make_shared<qint64>(0);
    m_session->commandWithBlock(
        "XOVER " + QByteArray::number(start) + '-' + QByteArray::number(high), 224,
        [this, count, total](const QByteArray &line) {
            NntpHeader header;
            if (!NntpHeader::parse(line, &header))
                return true;
            // Each parsed line counts; more of them than numbers in the range ends the transfer.
            if (++*count > qMin<qint64>(total, MaxHeaders)) {
                m_session->reject(tr("The server sent more headers than asked for"));
                return false;
            }
            noteMultipart(header.subject);
            emit headerFound({header.date.isValid() ? header.date.toLocalTime().toString(Qt::ISODate) : QString(),
                              QString::number(header.index), QString::number(header.size),
                              QString::number(header.lines), header.reference, header.id, header.author,
                              header.subject});
            // qMax keeps m_nextIndex from moving back when lines come out of order, so a retry
            // resumes after the highest number seen.
            m_nextIndex = qMax(m_nextIndex, header.index + 1);
            emit progress(*count, total);
            return true;
        },
        [this, finish](const NntpReply &reply) {
            // 420 and 423: nothing in that range, which is no failure.
            if (reply.code != 224 && reply.code != 420 && reply.code != 423) {
                giveUp(tr("Headers refused: %1").arg(replyText(reply)));
                return;
            }
            finish();
        });
}

void NntpTransfer::noteMultipart(const QString &subject)
{
    // The post's name as a news project names it, so that its parts are
    // told apart the same way.
    QString name = subject;
    qint32 part = 0;
    qint32 count = 0;
    // Fills part and count from the subject held in name.
    TSUtils::ParseMultipartSubject(name, part, count);
    // Only posts of 2 to MaxTrackedParts parts, with a part number inside that range, are tracked,
    // and only when a save folder exists to build the PostId from.
    if (count < 2 || count > MaxTrackedParts || part < 1 || part > count || m_request.saveFolder.isEmpty())
        return;
    // Every part of the same post lands on one entry; a repeated part is counted once by the set.
    SeenPost &post = m_seenPosts[NntpPostStore::PostId(m_request.saveFolder, name, count)];
    post.partsCount = count;
    post.parts.insert(part);
}

void NntpTransfer::fetchArticle()
{
    // Both are shared with the two handlers: lines collects the article, bytes its running size.
    auto lines = std::make_shared<QList<QByteArray>>();
    auto bytes = std::make_shared<qint64>(0);
    m_session->commandWithBlock(
        "ARTICLE " + m_request.article, 220,
        [this, lines, bytes](const QByteArray &line) {
            *bytes += line.size() + 2;
            // Each line counts with 2 bytes more for its CRLF; the line that takes the sum past
            // MaxArticleBytes stops the transfer through reject.
            if (*bytes > MaxArticleBytes) {
                m_session->reject(tr("The article is larger than %1 bytes").arg(MaxArticleBytes));
                return false;
            }
            lines->append(line);
            return true;
        },
        [this, lines](const NntpReply &reply) {
            if (reply.code == 220) {
                // Closed before decoding, so the connection is not held while the article is
                // stored and joined.
                m_session->close();
                articleFetched(*lines);
                return;
            }
            // A part the server does not have (423 or 430) of a multi-part post saved to disk is
            // recorded as missing, together with the parts the overview never listed; if that
            // leaves no part awaited, the post is joined from what is there and its damage is
            // logged. The transfer still fails below.
            if ((reply.code == 423 || reply.code == 430) && m_request.partsCount > 1 && !m_request.keepInMemory) {
                NntpPostStore store(m_request.saveFolder, m_request.postName, m_request.partsCount);
                store.markMissing(m_request.part);
                store.markMissing(m_request.absentParts);
                emit logLine(problem(tr("Part %1 of %2 is not on the server").arg(m_request.part).arg(m_request.partsCount)));
                if (store.isSettled()) {
                    const JoinedPost joined = store.join();
                    if (!joined.fileName.isEmpty())
                        emit logLine(problem(tr("File %1 is damaged: %2").arg(joined.fileName, joined.problems.join(QStringLiteral("; ")))));
                }
            }
            // Every reply but 220 ends here as a refusal, without a retry.
            giveUp(tr("Article %1 refused: %2").arg(QString::fromUtf8(m_request.article), replyText(reply)));
        });
}

void NntpTransfer::articleFetched(const QList<QByteArray> &lines)
{
    // Head and body part at the first empty line; folded head lines go on
    // with a blank or a tab.
    QString subject;
    QString author;
    // Without an empty line the whole article is taken as head and the body is empty.
    qsizetype bodyStart = lines.size();
    QByteArray *last = nullptr;
    QByteArray subjectRaw;
    QByteArray authorRaw;
    // Folding: "Subject: part one" followed by "\t(2/5)" gives the subject "part one (2/5)".
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (line.isEmpty()) {
            bodyStart = i + 1;
            break;
        }
        if ((line.startsWith(' ') || line.startsWith('\t')) && last) {
            *last += ' ' + line.trimmed();
            continue;
        }
        // Any other header line ends a fold, so its continuation lines are not added to the
        // subject or author.
        last = nullptr;
        // Eight characters cover "subject:", the longest name compared; names match in any case.
        const QByteArray lower = line.left(8).toLower();
        if (lower.startsWith("subject:")) {
            subjectRaw = line.mid(8).trimmed();
            last = &subjectRaw;
        } else if (lower.startsWith("from:")) {
            authorRaw = line.mid(5).trimmed();
            last = &authorRaw;
        }
    }
    subject = NntpHeader::text(subjectRaw);
    author = NntpHeader::text(authorRaw);
    const QList<QByteArray> body = lines.mid(bodyStart);
    qint64 size = 0;
    for (const QByteArray &line : body)
        size += line.size() + 2;
    emit valueFound(QStringLiteral("subject"), subject);
    emit valueFound(QStringLiteral("author"), author);
    emit sizeKnown(size);

    // The second argument is true for every part after the first.
    const DecodedArticle article = ArticleDecoder::decode(body, m_request.part > 1);
    for (const DecodedSection &section : article.sections) {
        // A section whose CRC does not match is still stored; the mismatch is only logged.
        if (!section.crcOk)
            emit logLine(problem(tr("CRC mismatch in %1").arg(QString::fromUtf8(section.name.left(200)))));
    }
    // Kept in memory: nothing is written, and finished carries the decoded body instead of a file
    // name.
    if (m_request.keepInMemory) {
        succeed(QString(), article.memoryBody());
        return;
    }

    QString folder = m_request.saveFolder;
    // A chosen target file decides the folder; otherwise the request's save folder is used.
    if (!m_request.targetFile.isEmpty())
        folder = QFileInfo(m_request.targetFile).absolutePath();
    if (folder.isEmpty()) {
        giveUp(tr("No folder to save the article in"));
        return;
    }
    const QString postName = m_request.postName.isEmpty() ? subject : m_request.postName;
    // At least one part; the part number is clamped into that range, so a request with part 0 and
    // partsCount 0 stores part 1 of 1.
    const int partsCount = qMax(1, m_request.partsCount);
    NntpPostStore store(folder, postName, partsCount);
    QString error;
    if (!store.storePart(qBound(1, m_request.part, partsCount), article, &error)) {
        giveUp(tr("Cannot store the article: %1").arg(error));
        return;
    }
    // Parts that were never posted are not waited for.
    store.markMissing(m_request.absentParts);
    // Other parts are still awaited: this one ends as done with its text, and the join waits for
    // the part that settles the post.
    if (!store.isSettled()) {
        emit logLine(tr("Part %1 of %2 stored").arg(m_request.part).arg(partsCount));
        succeed(QString(), article.textBody());
        return;
    }
    // Only a single-part post takes the user's target name.
    const JoinedPost joined = store.join(partsCount == 1 ? m_request.targetFile : QString());
    // An empty file name means no file was written; the problems give the reason.
    if (joined.fileName.isEmpty()) {
        giveUp(tr("Cannot write the file: %1").arg(joined.problems.join(QStringLiteral("; "))));
        return;
    }
    if (joined.damaged) {
        // Kept, under a name that says so, but never reported as done.
        failWithFile(joined.fileName,
                     tr("File %1 is damaged: %2").arg(joined.fileName, joined.problems.join(QStringLiteral("; "))));
        return;
    }
    emit logLine(tr("File %1 written").arg(joined.fileName));
    // The files are on disk; the message's own text still goes to whoever
    // reads what was fetched (a news project's handlers).
    succeed(joined.fileName, article.textBody());
}
