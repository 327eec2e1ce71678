// The news explorer's message model under a large group: a million
// generated headers (multi-part posts of 1 to 50 parts in collections of
// similar titles, discussions with replies) go through AddHeader with the
// model shown in a tree view; then one filter pass and one sort by size.
// Also a group-list file of 100,000 groups searched through the chooser's
// search, beside grep over the same file. Prints seconds and the peak
// memory.
//
//     build/bin/bench_newsmodel [headers]

#include "plugins/news/messagemodel.h"
#include "plugins/explorer/explorertexts.h"

#include "base/grouplistsearch.h"
#include "tests/common/grouplistfile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeView>

#include <cstdio>

using namespace NewsRover;

namespace {

// Same peak reading as the explorer benchmark: VmHWM in kilobytes, or -1 when unreadable.
long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void report(const char *what, const QElapsedTimer &timer)
{
    // Integer division by 1024, so -1 prints as 0 MB.
    std::printf("%-44s %8.2f s   peak %6ld MB\n", what, double(timer.nsecsElapsed()) / 1e9, peakKilobytes() / 1024);
    std::fflush(stdout);
}

// Makes headers as a busy binaries group would deliver them, in batches,
// and times only their way through AddHeader.
class HeaderFeed
{
public:
    // Holds only a reference, so the model must outlive the feed.
    explicit HeaderFeed(TMessageModel &model) : m_model(model) {}

    // Seconds spent inside AddHeader.
    double run(qint64 count)
    {
        // Seven draws in ten make a collection and the rest a discussion; one call can add many
        // headers, so a batch may pass 10,000 before it is flushed.
        while (m_made < count) {
            if (m_random.bounded(10) < 7)
                collection(count);
            else
                discussion(count);
            if (m_batch.size() >= 10000)
                flush();
        }
        // Flushes the last, partial batch.
        flush();
        return double(m_spent) / 1e9;
    }

private:
    struct Header
    {
        QString Subject, Author, Url, Id, Reference;
        qint64 Size = 0;
        qint32 Index = 0;
        QDateTime Date;
    };

    // The running count makes URL, index and date unique: the 7th header gets author "Poster 7",
    // index 7 and 00:00:07 after the start. Authors repeat every 500 headers.
    void add(const QString &subject, const QString &id, const QString &reference, qint64 size)
    {
        const qint64 i = ++m_made;
        m_batch.push_back(Header{subject, QStringLiteral("Poster ") + QString::number(i % 500) + QStringLiteral(" <poster@example.org>"),
                                 QStringLiteral("news://news.example.org/alt.binaries.bench/") + QString::number(i), id,
                                 reference, size, qint32(i), m_start.addSecs(i)});
    }

    void flush()
    {
        QElapsedTimer timer;
        timer.start();
        for (const Header &h : m_batch)
            m_model.AddHeader(h.Subject, h.Author, false, h.Url, h.Id, h.Reference, int(h.Size / 60), h.Size, h.Index,
                              h.Date);
        // Only this loop is timed, so building subjects and strings is left out of the result.
        m_spent += timer.nsecsElapsed();
        m_batch.clear();
    }

    // Files of one collection, each posted in 1 to 50 parts.
    void collection(qint64 count)
    {
        // Gives 1 to 20 files, and every file of the collection gets the same count of 1 to 50
        // parts.
        const int files = 1 + int(m_random.bounded(20));
        const int parts = 1 + int(m_random.bounded(50));
        const QString number = QString::number(m_collection++);
        // Names of different lengths and letters, so that title rows are
        // many and only some collections look alike.
        QString name;
        // One to four words of 3 to 10 random letters each, every word followed by a space.
        for (int w = 0, words = 1 + int(m_random.bounded(4)); w < words; ++w) {
            for (int c = 0, letters = 3 + int(m_random.bounded(8)); c < letters; ++c)
                name += QChar(u'a' + m_random.bounded(26));
            name += QLatin1Char(' ');
        }
        const QString head = name + QStringLiteral("collection ") + number + QStringLiteral(" of holiday pictures [");
        // Both loops check m_made, so the feed stops at exactly count headers, even in the middle
        // of a file.
        for (int f = 1; f <= files && m_made < count; ++f) {
            // With files = 3, f = 2 and number 5, the text ends in "[2/3] - "set5.part02.rar" yEnc
            // (", and part 1 of 4 then appends "1/4)".
            const QString file = head + QString::number(f) + QLatin1Char('/') + QString::number(files)
                                 + QStringLiteral("] - \"set") + number + QStringLiteral(".part")
                                 + QString::number(f).rightJustified(2, QLatin1Char('0')) + QStringLiteral(".rar\" yEnc (");
            for (int p = 1; p <= parts && m_made < count; ++p) {
                add(file + QString::number(p) + QLatin1Char('/') + QString::number(parts) + QLatin1Char(')'),
                    QStringLiteral("<c") + QString::number(m_made) + QStringLiteral("@bench>"), QString(),
                    200000 + m_random.bounded(200000));
            }
        }
    }

    // A question and a few replies, some to replies.
    void discussion(qint64 count)
    {
        const QString number = QString::number(m_topic++);
        const QString subject = QStringLiteral("Where can I find topic ") + number + QLatin1Char('?');
        const QString root = QStringLiteral("<t") + number + QStringLiteral("@bench>");
        add(subject, root, QString(), 800 + m_random.bounded(4000));
        QStringList threads{root};
        // Gives 0 to 5 replies.
        const int replies = int(m_random.bounded(6));
        for (int r = 0; r < replies && m_made < count; ++r) {
            // Each entry in threads is the whole chain of ids down to one message; reply 0 of
            // topic 3 gets reference "<t3@bench>" and adds "<t3@bench> <t3.0@bench>", so a later
            // reply to it carries both ids.
            const QString parent = threads.at(int(m_random.bounded(int(threads.size()))));
            const QString id = QStringLiteral("<t") + number + QLatin1Char('.') + QString::number(r) + QStringLiteral("@bench>");
            add(QStringLiteral("Re: ") + subject, id, parent, 800 + m_random.bounded(4000));
            threads.append(parent + QLatin1Char(' ') + id);
        }
    }

    TMessageModel &m_model;
    std::vector<Header> m_batch;
    qint64 m_spent = 0;
    // The fixed seed makes every run produce the same headers.
    QRandomGenerator m_random{20240501};
    // In UTC: local times would measure the C library's time zone lookups.
    QDateTime m_start = QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC);
    qint64 m_made = 0;
    int m_collection = 0;
    int m_topic = 0;
};

void searchGroups()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("groups.grp"));
    QByteArray data;
    static const char *const hierarchies[] = {"alt.binaries", "comp.lang", "de.rec", "sci.physics", "rec.arts"};
    for (int i = 0; i < 100000; ++i)
        data += groupListRecord(QStringLiteral("%1.topic%2.sub%3").arg(QLatin1String(hierarchies[i % 5])).arg(i).arg(i % 97),
                                i % 20000);
    writeGroupList(file, data);
    for (const char *text : {"binaries", "nothing-like-this"}) {
        // Wraps the text in stars, e.g. "*binaries*"; the second text is meant to find nothing,
        // which times a full scan.
        const QString mask = QLatin1Char('*') + QLatin1String(text) + QLatin1Char('*');
        GroupListSearch search;
        search.Matches = [&mask](const QString &name) { return matchesMask(name, mask); };
        QElapsedTimer timer;
        timer.start();
        // Timed alone, apart from writing the file.
        search.runFile(file);
        const QByteArray what = QStringLiteral("search 100,000 groups for \"%1\" (%2 found)")
                                    .arg(QLatin1String(text))
                                    .arg(search.Groups.size())
                                    .toUtf8();
        report(what.constData(), timer);

        // The peer reads the same bytes for the same text, without records.
        QProcess grep;
        timer.restart();
        grep.start(QStringLiteral("grep"), {QStringLiteral("-a"), QStringLiteral("-c"), QStringLiteral("-F"),
                                            QLatin1String(text), file});
        // Waits at most 60 s; grep's count and exit status are not read, only its time.
        grep.waitForFinished(60000);
        const QByteArray peer = QStringLiteral("  peer: grep -a -c -F \"%1\" on the file").arg(QLatin1String(text)).toUtf8();
        report(peer.constData(), timer);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // A platform already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 count = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;

    TMessageModel model;
    model.ShowIncomplete = true;
    QTreeView view;
    // Uniform row heights let the view lay out a million rows without measuring each one.
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.resize(900, 600);
    // Shown before the feed, so every AddHeader updates a visible view.
    view.show();

    // Counts only the time inside AddHeader; the event processing below is added to it.
    const double seconds = HeaderFeed(model).run(count);
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::processEvents();
    std::printf("%-44s %8.2f s   peak %6ld MB\n",
                QStringLiteral("%1 headers through AddHeader (%2 messages, %3 rows)")
                    .arg(count)
                    .arg(model.Messages.size())
                    .arg(model.TotalRows())
                    .toUtf8()
                    .constData(),
                seconds + double(timer.nsecsElapsed()) / 1e9, peakKilobytes() / 1024);

    timer.restart();
    // The rows left after filtering are printed with the time.
    model.SetFilterText(QStringLiteral("holiday"));
    QCoreApplication::processEvents();
    const QByteArray filtered =
        QStringLiteral("filter pass \"holiday\" (%1 rows)").arg(model.TotalRows()).toUtf8();
    report(filtered.constData(), timer);

    timer.restart();
    // Uses the default ascending order of QAbstractItemModel::sort.
    model.sort(TMessageModel::colSize);
    QCoreApplication::processEvents();
    report("sort by size", timer);

    searchGroups();
    return 0;
}
