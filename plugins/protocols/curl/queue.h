#pragma once

#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

// The waiting items of a plug-in in the order they start: highest rank
// first (1 to 5), the order they were made in within a rank. Each item's
// rank is read when it joins, once more when it comes to the front, and for
// all of them at most once per regroup interval, so that choosing the next
// one costs the same however long the queue is. A rank raised meanwhile
// counts from the next regroup on.
template <typename Item>
class CurlQueue
{
public:
    using RankOf = std::function<int(const Item *)>;
    using Clock = std::function<qint64()>;

    // How often every waiting item's rank is read again, in milliseconds.
    static constexpr qint64 kRegroupMs = 1000;

    explicit CurlQueue(RankOf rankOf, Clock clock = {})
        : m_rankOf(std::move(rankOf))
        , m_clock(std::move(clock))
    {
        if (!m_clock) {
            m_elapsed.start();
            m_clock = [this] { return m_elapsed.elapsed(); };
        }
    }

    CurlQueue(const CurlQueue &) = delete;
    CurlQueue &operator=(const CurlQueue &) = delete;

    qsizetype size() const { return m_laneOf.size(); }
    bool contains(const Item *item) const { return m_laneOf.contains(item); }

    // order: the item's place in its list, larger for later items.
    void add(Item *item, quint64 order)
    {
        if (!m_laneOf.contains(item))
            put(item, order, kUnranked);
    }

    void remove(const Item *item)
    {
        const auto it = m_laneOf.constFind(item);
        if (it == m_laneOf.cend())
            return;
        const Slot slot = it.value();
        m_laneOf.erase(it);
        m_lanes[size_t(slot.lane)].drop(slot.order);
    }

    void clear()
    {
        m_laneOf.clear();
        for (Lane &lane : m_lanes)
            lane = Lane();
    }

    // The item to start next; null when none waits. It stays queued until
    // removed.
    Item *next()
    {
        regroup();
        int rank = kTopRank;
        while (rank >= 1) {
            const Entry *front = m_lanes[size_t(rank)].front();
            if (!front) {
                --rank;
                continue;
            }
            Item *item = front->item;
            const int now = rankOf(item);
            if (now == rank)
                return item;
            // Its rank changed: it takes its place among the others of that
            // rank, which is looked at again if it is above this one.
            move(item, front->order, now);
            rank = std::max(rank, now);
        }
        return nullptr;
    }

private:
    static constexpr int kUnranked = 0;
    static constexpr int kTopRank = 5;

    struct Entry
    {
        quint64 order;
        Item *item; // null: a gap left by an item that went
    };

    // The items of one rank by order. Those that go leave gaps, closed once
    // gaps are the greater part; the front skips the gaps before it.
    struct Lane
    {
        std::vector<Entry> entries;
        size_t head = 0;
        size_t gaps = 0;

        static bool before(const Entry &entry, quint64 order) { return entry.order < order; }

        void put(Item *item, quint64 order)
        {
            if (entries.empty() || entries.back().order < order) {
                entries.push_back({order, item});
                return;
            }
            auto at = std::lower_bound(entries.begin(), entries.end(), order, before);
            if (at != entries.end() && at->order == order && !at->item) {
                at->item = item;
                --gaps;
            } else {
                at = entries.insert(at, {order, item});
            }
            head = std::min(head, size_t(at - entries.begin()));
        }

        void drop(quint64 order)
        {
            const auto at = std::lower_bound(entries.begin(), entries.end(), order, before);
            if (at == entries.end() || at->order != order || !at->item)
                return;
            at->item = nullptr;
            ++gaps;
            if (gaps > 64 && gaps * 2 > entries.size()) {
                std::erase_if(entries, [](const Entry &entry) { return !entry.item; });
                gaps = 0;
                head = 0;
            }
        }

        const Entry *front()
        {
            while (head < entries.size() && !entries[head].item)
                ++head;
            return head < entries.size() ? &entries[head] : nullptr;
        }
    };

    struct Slot
    {
        int lane;
        quint64 order;
    };

    int rankOf(const Item *item) const
    {
        const int rank = m_rankOf(item);
        return rank >= 1 && rank <= kTopRank ? rank : 3;
    }

    void put(Item *item, quint64 order, int lane)
    {
        m_laneOf.insert(item, {lane, order});
        m_lanes[size_t(lane)].put(item, order);
    }

    void move(Item *item, quint64 order, int lane)
    {
        remove(item);
        put(item, order, lane);
    }

    // Ranks the newcomers, and every item once the interval has passed.
    void regroup()
    {
        const qint64 now = m_clock();
        const bool all = !m_regrouped || now - m_regroupedAt >= kRegroupMs || now < m_regroupedAt;
        std::vector<std::pair<Item *, Slot>> moves;
        for (int lane = kUnranked; lane <= (all ? kTopRank : kUnranked); ++lane) {
            for (const Entry &entry : m_lanes[size_t(lane)].entries) {
                if (!entry.item)
                    continue;
                const int rank = rankOf(entry.item);
                if (rank != lane)
                    moves.push_back({entry.item, {rank, entry.order}});
            }
        }
        for (const auto &[item, slot] : moves)
            move(item, slot.order, slot.lane);
        if (all) {
            m_regrouped = true;
            m_regroupedAt = now;
        }
    }

    RankOf m_rankOf;
    Clock m_clock;
    QElapsedTimer m_elapsed;
    bool m_regrouped = false;
    qint64 m_regroupedAt = 0;
    std::array<Lane, kTopRank + 1> m_lanes;
    QHash<const Item *, Slot> m_laneOf;
};
