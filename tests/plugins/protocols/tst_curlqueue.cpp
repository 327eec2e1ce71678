#include "queue.h"

#include <QTest>

#include <memory>
#include <vector>

namespace {

struct Item
{
    int index = 0;
    int priority = 0;
};

// Items 0..n-1 with the given priorities, and a queue over them whose clock
// the test moves.
struct Fixture
{
    explicit Fixture(const QList<int> &priorities)
        : queue([](const Item *item) { return item->priority; }, [this] { return now; })
    {
        for (int i = 0; i < priorities.size(); ++i)
            items.push_back(std::make_unique<Item>(Item{i, priorities[i]}));
        for (int i = 0; i < priorities.size(); ++i)
            queue.add(items[size_t(i)].get(), quint64(i));
    }

    // Takes the next item off the queue, as a started download leaves it.
    int take()
    {
        Item *item = queue.next();
        if (!item)
            return -1;
        queue.remove(item);
        return item->index;
    }

    QList<int> drain()
    {
        QList<int> order;
        for (int index = take(); index >= 0; index = take())
            order << index;
        return order;
    }

    Item *at(int index) { return items[size_t(index)].get(); }

    qint64 now = 0;
    std::vector<std::unique_ptr<Item>> items;
    CurlQueue<Item> queue;
};

} // namespace

class TestCurlQueue : public QObject
{
    Q_OBJECT

private slots:
    void startOrder_data();
    void startOrder();
    void rankSetAfterJoiningCounts();
    void changedRanksCount();
    void requeuedItemKeepsItsPlace();
};

void TestCurlQueue::startOrder_data()
{
    QTest::addColumn<QList<int>>("priorities");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("one rank: list order") << QList<int>{3, 3, 3, 3} << QList<int>{0, 1, 2, 3};
    QTest::newRow("highest rank first") << QList<int>{1, 2, 3, 4, 5} << QList<int>{4, 3, 2, 1, 0};
    // 0 (unset) and anything past 5 count as Normal, in list order with it.
    QTest::newRow("outside the scale is Normal") << QList<int>{3, 100, 5, 0, 1, 3} << QList<int>{2, 0, 1, 3, 5, 4};
    QTest::newRow("empty") << QList<int>{} << QList<int>{};
}

void TestCurlQueue::startOrder()
{
    QFETCH(QList<int>, priorities);
    QFETCH(QList<int>, expected);
    Fixture f(priorities);
    QCOMPARE(f.queue.size(), priorities.size());
    QCOMPARE(f.drain(), expected);
    QCOMPARE(f.queue.size(), 0);
    QCOMPARE(f.queue.next(), nullptr);
}

void TestCurlQueue::rankSetAfterJoiningCounts()
{
    // Downloads are made first and given their priority afterwards.
    Fixture f({0, 0, 0});
    f.at(2)->priority = 5;
    QCOMPARE(f.take(), 2);
    QCOMPARE(f.take(), 0);
}

void TestCurlQueue::changedRanksCount()
{
    Fixture f({3, 3, 3, 1});
    QCOMPARE(f.take(), 0);
    // Lowered: noticed as soon as it comes to the front.
    f.at(1)->priority = 1;
    QCOMPARE(f.take(), 2);
    // Raised: noticed once every rank is read again.
    f.at(3)->priority = 5;
    f.now += CurlQueue<Item>::kRegroupMs;
    QCOMPARE(f.take(), 3);
    QCOMPARE(f.take(), 1);
    QCOMPARE(f.take(), -1);
    // A clock set back does not hold the regroup off.
    Fixture g({1, 1});
    QCOMPARE(g.take(), 0);
    g.at(1)->priority = 4;
    g.now -= 5000;
    QVERIFY(g.queue.next() == g.at(1));
}

void TestCurlQueue::requeuedItemKeepsItsPlace()
{
    // Enough items that the gaps left behind are closed on the way.
    QList<int> priorities(300, 3);
    Fixture f(priorities);
    for (int i = 0; i < 200; ++i)
        QCOMPARE(f.take(), i);
    f.queue.add(f.at(5), 5);
    f.queue.add(f.at(150), 150);
    f.queue.add(f.at(250), 250); // already waiting: no second entry
    QCOMPARE(f.queue.size(), 102);
    QCOMPARE(f.take(), 5);
    QCOMPARE(f.take(), 150);
    QCOMPARE(f.take(), 200);
    // An item that went away before its turn never comes up.
    f.queue.remove(f.at(201));
    f.queue.remove(f.at(201));
    QCOMPARE(f.take(), 202);
    QCOMPARE(f.queue.contains(f.at(201)), false);
    QCOMPARE(f.drain().size(), 97);
}

QTEST_GUILESS_MAIN(TestCurlQueue)
#include "tst_curlqueue.moc"
