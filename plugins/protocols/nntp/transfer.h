#pragma once

#include "session.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

// Everything one transfer needs, copied from its download when it starts so
// that the worker thread never touches the download itself.
struct NntpRequest
{
    enum Kind { GroupList, Headers, Article };

    Kind kind = Article;
    NntpSession::Settings server;
    QString group;
    QByteArray article;       // an article number or a <message-id>

    // Group lists
    bool update = false;      // NEWGROUPS since the file was last written
    QString listFile;

    // Headers
    qint64 startAt = -1;      // first article number wanted; -1: the group's first
    qint64 lastHeaders = 0;   // at most this many of the newest; 0: all

    // Articles
    bool keepInMemory = false;
    QString saveFolder;
    QString targetFile;       // a name the user chose; empty: from the post
    QString postName;
    int part = 0;
    int partsCount = 0;
    QList<int> absentParts;   // parts of the post the group's overview does not hold

    int maxRetry = 100;
    bool unlimitedRetry = true;
    int retryWaitMs = 5000;
};

// Runs one request in the worker thread and reports through its signals,
// which the plug-in receives on the user-interface thread. A transfer that
// fails with a connection problem is tried again as its settings allow.
class NntpTransfer : public QObject
{
    Q_OBJECT

public:
    // Caps on what a server may send for one transfer.
    static constexpr int MaxHeaders = 2000000;
    static constexpr qint64 MaxArticleBytes = 64 * 1024 * 1024;
    // What an overview may say is missing: posts of more parts than this are
    // not followed, nor more missing parts than this in all.
    static constexpr int MaxTrackedParts = 5000;
    static constexpr int MaxAbsentParts = 1000000;
    // Tries given to a server that never answered in this run.
    static constexpr int NeverAnsweredTries = 3;

    explicit NntpTransfer(const NntpRequest &request, QObject *parent = nullptr);

    void start();
    // Ends the transfer without any further signal.
    void stop();

signals:
    void logLine(const QString &text);
    void received(qint64 bytes);
    void progress(qint64 position, qint64 max);
    void sizeKnown(qint64 size);
    void valueFound(const QString &name, const QString &value);
    // date, index, size, linecount, reference, id, author, subject
    void headerFound(const QStringList &values);
    void finished(bool ok, const QString &fileName, const QByteArray &content);
    // The overview lists some parts of a multi-part post but not these:
    // they were never posted. post is NntpPostStore::PostId of the post.
    void partsAbsent(const QString &post, const QList<int> &parts);

private:
    void connectSession();
    void onReady();
    void onFailed(const QString &error, bool retryable);
    void giveUp(const QString &error);
    // Ends as failed with a file on disk: a post joined damaged.
    void failWithFile(const QString &fileName, const QString &error);
    void noteMultipart(const QString &subject);
    void reportAbsentParts();
    void succeed(const QString &fileName, const QByteArray &content);
    void selectGroup(std::function<void(qint64 low, qint64 high)> next);
    void fetchGroupList();
    void fetchHeaders(qint64 low, qint64 high);
    void fetchArticle();
    void articleFetched(const QList<QByteArray> &lines);

    NntpRequest m_request;
    NntpSession *m_session;
    int m_attempt = 0;
    bool m_done = false;
    qint64 m_nextIndex = -1;   // headers: where a retry goes on
    qint64 m_attemptStart = -1;
    // Headers: the parts seen of each multi-part post, by its PostId.
    struct SeenPost
    {
        int partsCount = 0;
        QSet<int> parts;
    };
    QHash<QString, SeenPost> m_seenPosts;
};
