// The news explorer's message model: subjects into keys and parts, parts
// into messages, replies and similar posts into the tree, the filters.

#include "plugins/news/messagemodel.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <QTreeView>

using namespace NewsRover;

namespace {

// Headers with what the tests do not care about filled in.
struct Feed
{
    // A reference, so the model must outlive the Feed; each test builds it as Feed{model} just
    // after the model.
    TMessageModel &model;
    // The index of the next header. It also makes the default message id, the URL and the date:
    // one second past noon per index. It starts at 1, so the first header is dated 12:00:01;
    // purgeBelow sets it to 998 before feeding.
    qint32 index = 1;

    // Each call takes the current index and then bumps it. An empty id becomes "<index@x>", so ids
    // stay unique unless a test passes its own. Every header claims 10 lines, so three parts give
    // the 30 that partsJoin expects.
    void add(const QString &subject, qint64 size = 2000, const QString &id = QString(),
             const QString &reference = QString(), bool fromSpool = false)
    {
        const qint32 i = index++;
        model.AddHeader(subject, QStringLiteral("Poster <p@example.org>"), fromSpool,
                        QStringLiteral("news://s/g/%1").arg(i), id.isEmpty() ? QStringLiteral("<%1@x>").arg(i) : id,
                        reference, 10, size, i, QDateTime(QDate(2024, 5, 1), QTime(12, 0)).addSecs(i));
    }
};

// The column-0 texts of the top-level rows, in the model's current order; sorting and filter tests
// compare against this list.
QStringList topTexts(const TMessageModel &model)
{
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts << model.index(r, 0).data().toString();
    return texts;
}

// Scans the model's messages in order and returns the first one with this exact key, or null when
// none matches. The returned pointer belongs to the model.
TMsgsData *messageWithKey(const TMessageModel &model, const QString &key)
{
    for (const auto &m : model.Messages) {
        if (m->Key == key)
            return m.get();
    }
    return nullptr;
}

} // namespace

// Each slot builds its own model and Feed, so no state passes from one test to the next.
class TestNewsModel : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a subject and the key, part and total that ParseParts must produce. A subject
    // with no usable counter keeps its text unchanged and gets part 0 of 1.
    void parseParts_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("total");
        QTest::newRow("counter, blank kept") << "Part (1/3)" << "Part " << 1 << 3;
        QTest::newRow("brackets retried") << "File [01/10] x" << "File  x" << 1 << 10;
        // Square brackets without a counter turn into round ones in the key.
        QTest::newRow("brackets without counter") << "Pic [a]" << "Pic (a)" << 0 << 1;
        // Every counter is cut from the key, but the numbers come from the last one: 2 of 7, not 1
        // of 5.
        QTest::newRow("last counter wins, all cut") << "a (1/5) b (2/7) c" << "a  b  c" << 2 << 7;
        QTest::newRow("counters side by side") << "x(1/2)(3/4)" << "x" << 3 << 4;
        // A part number too large to parse leaves the whole subject untouched.
        QTest::newRow("too large") << "big (99999999999/2)" << "big (99999999999/2)" << 0 << 1;
        QTest::newRow("no total") << "a (3/) b" << "a (3/) b" << 0 << 1;
        QTest::newRow("no slash") << "year (2024)" << "year (2024)" << 0 << 1;
        QTest::newRow("two slashes") << "a (1/2/3)" << "a (1/2/3)" << 0 << 1;
        // A counter with no closing bracket at the end of the subject is still taken.
        QTest::newRow("open at the end") << "tail (4/9" << "tail " << 4 << 9;
        QTest::newRow("letters inside") << "x (1a/2) (3/4)" << "x (1a/2) " << 3 << 4;
        // A total of 0 comes back as 1.
        QTest::newRow("zero total") << "z (1/0)" << "z " << 1 << 1;
        QTest::newRow("no counter") << "Hello" << "Hello" << 0 << 1;
        QTest::newRow("yEnc style") << "set \"f.rar\" yEnc (07/50)" << "set \"f.rar\" yEnc " << 7 << 50;
    }
    void parseParts()
    {
        QFETCH(QString, subject);
        QFETCH(QString, key);
        QFETCH(int, part);
        QFETCH(int, total);
        QString gotKey;
        // Starting at -1 makes the comparisons fail if ParseParts never writes the outputs.
        qint32 gotPart = -1;
        qint32 gotTotal = -1;
        TMessageModel::ParseParts(subject, gotKey, gotPart, gotTotal);
        QCOMPARE(gotKey, key);
        QCOMPARE(gotPart, part);
        QCOMPARE(gotTotal, total);
    }

    // IsSimilarTitle takes the title by reference. On a match, the one differing character is
    // blanked, so "holiday pics A part" becomes "holiday pics   part" with three blanks. A
    // difference in the last character still counts as similar but changes nothing. Titles under
    // six characters never match. Lengths may differ by four but not by five. Matching only half
    // is not enough, and case counts.
    void similarTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("similar");
        QTest::addColumn<QString>("after");
        QTest::newRow("letter in the middle") << "holiday pics A part" << "holiday pics B part" << true
                                              << "holiday pics   part";
        QTest::newRow("last letter never compared") << "holiday pics part A" << "holiday pics part B" << true
                                                    << "holiday pics part A";
        QTest::newRow("short title") << "abcde" << "abcdef" << false << "abcde";
        QTest::newRow("short key") << "abcdef" << "abcde" << false << "abcdef";
        QTest::newRow("lengths differ by five") << "abcdefgh" << "abcdefghijklm" << false << "abcdefgh";
        QTest::newRow("lengths differ by four") << "abcdefgh" << "abcdefghijkl" << true << "abcdefgh";
        QTest::newRow("half is not enough") << "aaaaxxxx" << "aaaayyyyz" << false << "aaaaxxxx";
        QTest::newRow("case counts") << "HOLIDAY pics" << "holiday pics" << false << "HOLIDAY pics";
    }
    void similarTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, key);
        QFETCH(bool, similar);
        QFETCH(QString, after);
        // Checked before the title is compared, because the call may rewrite the title.
        QCOMPARE(TMessageModel::IsSimilarTitle(title, key), similar);
        QCOMPARE(title, after);
    }

    // The parts of a post join into one message with one row under a title
    // row; a larger copy of a part replaces the one held, a smaller does not.
    void partsJoin()
    {
        TMessageModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Feed feed{model};
        feed.add(QStringLiteral("Part (1/3)"), 100);
        QCOMPARE(model.Messages.size(), size_t(1));
        // Incomplete messages are hidden at first.
        QCOMPARE(model.rowCount(), 0);
        feed.add(QStringLiteral("Part (3/3)"), 300);
        feed.add(QStringLiteral("Part (2/3)"), 200);
        QCOMPARE(model.Messages.size(), size_t(1));
        TMsgsData *message = model.Messages.front().get();
        QCOMPARE(message->Key, QStringLiteral("Part "));
        QVERIFY(message->Complete());
        // The sizes of all three parts add up: 100 + 300 + 200 = 600.
        QCOMPARE(message->Size, 600);
        // Ten lines per part times three parts.
        QCOMPARE(message->Lines, 30);
        // The message takes the date of its first fed part, index 1, which is 12:00:01.
        QCOMPARE(message->Date, QDateTime(QDate(2024, 5, 1), QTime(12, 0, 1)).toMSecsSinceEpoch());
        // Complete now: a title row with the message below it.
        QCOMPARE(topTexts(model), QStringList{"Part "});
        QVERIFY(model.TitleAt(model.index(0, 0)));
        const QModelIndex row = model.index(0, 0, model.index(0, 0));
        QCOMPARE(model.MessageAt(row), message);
        QCOMPARE(row.siblingAtColumn(TMessageModel::colParts).data().toString(), QStringLiteral("3/3"));

        // 150 is smaller than the 200 already held for part 2, so the size stays at 600.
        feed.add(QStringLiteral("Part (2/3)"), 150);
        QCOMPARE(message->Size, 600);
        // 250 replaces the 200: 600 − 200 + 250 = 650. The part count stays at 3.
        feed.add(QStringLiteral("Part (2/3)"), 250);
        QCOMPARE(message->Size, 650);
        QCOMPARE(message->Parts.size(), 3);
        QCOMPARE(message->Parts.last().Size, 250);

        // A part without a number is refused once several parts are held.
        QVERIFY(!message->AddPart(TMsgData{}));
        // Another total is another message.
        feed.add(QStringLiteral("Part (1/4)"));
        QCOMPARE(model.Messages.size(), size_t(2));
        // TotalSize counts every header fed, including the refused 150 and the replaced 200:
        // 100+300+200+150+250+2000 = 3000.
        QCOMPARE(model.TotalSize, 100 + 300 + 200 + 150 + 250 + 2000);
        QCOMPARE(model.CountsText(), QStringLiteral("(2/2) 3000"));
    }

    // Replies go under the message they answer; similar multi-part posts
    // share one title row.
    void threadsAndTitles()
    {
        TMessageModel model;
        // Without this, the one-of-two posts below would have no rows.
        model.ShowIncomplete = true;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Feed feed{model};
        // The reference names a message that was never fed, so "Question" stays at the top level.
        feed.add(QStringLiteral("Question"), 2000, QStringLiteral("<q@x>"), QStringLiteral("<root@x>"));
        // The double blank between references is collapsed in ThreadKey, as the check on the
        // question's key below shows.
        feed.add(QStringLiteral("Re: Question"), 2000, QStringLiteral("<a@x>"), QStringLiteral("<root@x>  <q@x>"));
        feed.add(QStringLiteral("holiday pics A part (1/2)"));
        feed.add(QStringLiteral("holiday pics B part (1/2)"));
        // The two similar subjects share one title row, whose key has the differing letter
        // blanked.
        QCOMPARE(topTexts(model), (QStringList{"Question", "holiday pics   part "}));
        const QModelIndex question = model.index(0, 0);
        QCOMPARE(model.rowCount(question), 1);
        QCOMPARE(model.index(0, 0, question).data().toString(), QStringLiteral("Re: Question"));
        QCOMPARE(model.MessageAt(question)->ThreadKey, QStringLiteral("<root@x> <q@x>"));
        const QModelIndex title = model.index(1, 0);
        QCOMPARE(model.rowCount(title), 2);
        // Five rows: Question, its reply, the title row and the title's two messages.
        QCOMPARE(model.TotalRows(), 5);
        // A single-part message that is like no title stays at the top.
        feed.add(QStringLiteral("Lone"));
        QCOMPARE(topTexts(model).last(), QStringLiteral("Lone"));
    }

    void filters()
    {
        TMessageModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Feed feed{model};
        // Turned off before feeding: a 1023-byte message is hidden and a 1024-byte one is shown.
        model.ShowSmall = false;
        feed.add(QStringLiteral("small"), 1023);
        feed.add(QStringLiteral("large"), 1024);
        QCOMPARE(topTexts(model), QStringList{"large"});

        model.ShowSmall = true;
        feed.add(QStringLiteral("Movie.AVI"));
        feed.add(QStringLiteral("song.mp3"));
        model.ShowAll = true;
        // ApplyFilter rebuilds the rows after the flags change; this order is the one the
        // assertion fixes.
        model.ApplyFilter();
        QCOMPARE(topTexts(model), (QStringList{"large", "Movie.AVI", "song.mp3", "small"}));
        // The text is trimmed and wrapped in asterisks, and ShowAll is cleared. The mask matches
        // "Movie.AVI" despite the case difference.
        model.SetFilterText(QStringLiteral(" avi "));
        QCOMPARE(model.FilterMask, QStringLiteral("*avi*"));
        QVERIFY(!model.ShowAll);
        QCOMPARE(topTexts(model), QStringList{"Movie.AVI"});
        // An empty text clears the mask, and the rows come back in a different order than before
        // the filter.
        model.SetFilterText(QString());
        QCOMPARE(model.FilterMask, QString());
        QCOMPARE(topTexts(model), (QStringList{"Movie.AVI", "small", "large", "song.mp3"}));

        // New only: spool messages go.
        feed.add(QStringLiteral("from spool"), 2000, QString(), QString(), true);
        // With ShowNew, headers fed as read from the spool get no row; the four others remain.
        model.ShowNew = true;
        model.ApplyFilter();
        QVERIFY(!topTexts(model).contains(QStringLiteral("from spool")));
        QCOMPARE(topTexts(model).size(), 4);
    }

    // A message losing its row hands its replies to its parent; title rows
    // left empty go.
    void filterPassMovesReplies()
    {
        TMessageModel model;
        model.ShowIncomplete = true;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Feed feed{model};
        // At 10 bytes, "tiny" falls under the small-size limit; its 5000-byte reply does not.
        feed.add(QStringLiteral("tiny"), 10, QStringLiteral("<t@x>"));
        feed.add(QStringLiteral("Re: tiny"), 5000, QStringLiteral("<r@x>"), QStringLiteral("<t@x>"));
        feed.add(QStringLiteral("series one (1/2)"), 10);
        // Four rows: tiny, its reply, and the title row with "series one" below it.
        QCOMPARE(model.TotalRows(), 4);
        model.ShowSmall = false;
        model.ApplyFilter();
        // Hiding small messages drops "tiny", so its reply moves up to the top. The series title
        // loses its only message and is removed.
        QCOMPARE(topTexts(model), QStringList{"Re: tiny"});
        QVERIFY(model.Titles.empty());
        model.ShowSmall = true;
        model.ApplyFilter();
        // Showing small messages again restores "tiny" and the series title, but the reply stays
        // at the top level ahead of them.
        QCOMPARE(topTexts(model), (QStringList{"Re: tiny", "tiny", "series one "}));
    }

    void purgeBelow()
    {
        TMessageModel model;
        model.ShowIncomplete = true;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Feed feed{model};
        // Starts at 998, so the four headers get the indexes noted beside them.
        feed.index = 998;
        feed.add(QStringLiteral("old single"));      // 998
        feed.add(QStringLiteral("post (1/2)"), 100);  // 999
        feed.add(QStringLiteral("post (2/2)"), 300);  // 1000
        feed.add(QStringLiteral("gone (1/2)"));       // 1001
        // Headers below index 1000 are dropped. The spool keeps 1000 and 1001, "post" keeps only
        // its 300-byte part, "old single" goes, and HighestIndex is still 1001.
        model.PurgeBelow(1000);
        QCOMPARE(model.Spool.size(), 2);
        QCOMPARE(model.Spool.first().Index, 1000);
        QCOMPARE(model.Messages.size(), size_t(2));
        TMsgsData *post = messageWithKey(model, QStringLiteral("post "));
        QVERIFY(post);
        QCOMPARE(post->Parts.size(), 1);
        QCOMPARE(post->Size, 300);
        QVERIFY(!messageWithKey(model, QStringLiteral("old single")));
        QCOMPARE(model.HighestIndex, 1001);

        // Above every index fed, so all messages, titles and rows go.
        model.PurgeBelow(1002);
        QVERIFY(model.Messages.empty());
        QVERIFY(model.Titles.empty());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.TotalRows(), 0);
    }

    // Background colours: red for incomplete, green for new and complete, blue for downloaded. A
    // spool message not yet downloaded has no background.
    void colours()
    {
        TMessageModel model;
        model.ShowIncomplete = true;
        Feed feed{model};
        feed.add(QStringLiteral("half (1/2)"));
        feed.add(QStringLiteral("whole"));
        feed.add(QStringLiteral("old"), 2000, QString(), QString(), true);
        feed.add(QStringLiteral("fetched"), 2000, QString(), QString(), true);
        messageWithKey(model, QStringLiteral("fetched"))->Downloaded = true;
        auto colourOf = [&](const QString &key) {
            // Node is the message's place in the tree; IndexOf turns it into a model index.
            return model.IndexOf(messageWithKey(model, key)->Node).data(Qt::BackgroundRole).value<QColor>();
        };
        QCOMPARE(colourOf(QStringLiteral("half ")), QColor(255, 192, 192));
        QCOMPARE(colourOf(QStringLiteral("whole")), QColor(192, 255, 192));
        QCOMPARE(colourOf(QStringLiteral("fetched")), QColor(192, 192, 255));
        QVERIFY(!model.IndexOf(messageWithKey(model, QStringLiteral("old"))->Node).data(Qt::BackgroundRole).isValid());
        // The title row of a new message is green too.
        QCOMPARE(model.index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(192, 255, 192));
    }

    void sortingAndChecks()
    {
        TMessageModel model;
        QTreeView view;
        view.setModel(&model);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Feed feed{model};
        feed.add(QStringLiteral("beta"), 3000);
        feed.add(QStringLiteral("Alpha"), 5000);
        feed.add(QStringLiteral("gamma"), 1500);
        view.setCurrentIndex(model.index(2, 0));
        model.sort(TMessageModel::colMessage);
        QCOMPARE(topTexts(model), (QStringList{"Alpha", "beta", "gamma"}));
        // The current row follows "gamma" through the sort, so sort keeps the view's persistent
        // indexes.
        QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("gamma"));
        // Descending sizes: 5000, 3000, 1500.
        model.sort(TMessageModel::colSize, Qt::DescendingOrder);
        QCOMPARE(topTexts(model), (QStringList{"Alpha", "beta", "gamma"}));
        model.sort(TMessageModel::colSize);
        QCOMPARE(topTexts(model), (QStringList{"gamma", "beta", "Alpha"}));
        // Ascending dates put the newest first.
        model.sort(TMessageModel::colDate);
        // Dates grow with the feed index, so gamma (3) comes before Alpha (2) and beta (1).
        QCOMPARE(topTexts(model), (QStringList{"gamma", "Alpha", "beta"}));

        QCOMPARE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable, Qt::ItemIsUserCheckable);
        // Checking through column 3 of row 1 checks Alpha, the message on that row, whatever the
        // column.
        model.SetChecked(model.index(1, 3), true);
        QCOMPARE(model.CheckedMessages(), QList<TMsgsData *>{messageWithKey(model, QStringLiteral("Alpha"))});
        model.CheckAll(true);
        QCOMPARE(model.CheckedMessages().size(), 3);
        QCOMPARE(model.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        model.CheckAll(false);
        QVERIFY(model.CheckedMessages().isEmpty());
    }
};

QTEST_MAIN(TestNewsModel)
#include "tst_newsmodel.moc"
