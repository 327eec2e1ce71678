#pragma once

#include "base/xmldocument.h"

#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The day values of one month: how many days the month has and the values
// of days 1 to 31 (always 31, the caller uses as many as the month has).
struct TStatMonth
{
    int Days = 0;
    std::array<qint64, 31> Values{};
};

// The values of months 1 to 12 of one year.
using TStatYear = std::array<qint64, 12>;

// The month and year of today and of the month before.
struct TStatPeriod
{
    int ThisMonth = 0;
    int ThisYear = 0;
    int LastMonth = 0;
    int LastMonthYear = 0;
};

// Counters of received bytes, closed pop-ups, removed spam and blocked ads:
// per day of this and last month, per month of every year, and in total.
// Everything lives as attributes in one element, saved into the settings
// as "Statistics". Used on the user-interface thread only.
//
// Every step of every download is counted, so a category counted today
// keeps its three current counters in memory and writes them into the
// element whenever anything reads it (Root, saving, the queries).
class TStatistics
{
public:
    // Gives today's date; tests set a fixed one.
    using Clock = std::function<QDate()>;

    TStatistics();
    ~TStatistics();

    TStatistics(const TStatistics &) = delete;
    TStatistics &operator=(const TStatistics &) = delete;

    void setClock(Clock clock);

    // Replaces everything with a copy of the stored element; none leaves
    // the statistics empty.
    void LoadFromXml(const XmlElement *element);
    // Makes element a copy of the counters; it keeps its own name.
    void SaveToXml(XmlElement *element) const;

    void Add(const QString &category, qint64 count);
    void AddDownloaded(qint64 bytes) { Add(QStringLiteral("Downloads"), bytes); }
    void AddPopup() { Add(QStringLiteral("Popups"), 1); }
    void AddSpam() { Add(QStringLiteral("Spams"), 1); }
    void AddAd() { Add(QStringLiteral("Ads"), 1); }

    // Reading a total adds a missing category.
    qint64 GetTotal(const QString &category);
    qint64 GetDownloadsTotal() { return GetTotal(QStringLiteral("Downloads")); }
    qint64 GetPopupsTotal() { return GetTotal(QStringLiteral("Popups")); }
    qint64 GetSpamsTotal() { return GetTotal(QStringLiteral("Spams")); }
    qint64 GetAdsTotal() { return GetTotal(QStringLiteral("Ads")); }
    void ResetDownloadsTotal();

    TStatPeriod GetPeriod() const;

    // Period queries. A missing category gives zeros and is not created;
    // an existing one gets an empty item for the period when it has none.
    TStatMonth GetThisMonth(const QString &category);
    TStatMonth GetLastMonth(const QString &category);
    TStatYear GetThisYear(const QString &category);
    TStatYear GetLastYear(const QString &category);

    TStatMonth GetDownloadsThisMonth() { return GetThisMonth(QStringLiteral("Downloads")); }
    TStatMonth GetDownloadsLastMonth() { return GetLastMonth(QStringLiteral("Downloads")); }
    TStatYear GetDownloadsThisYear() { return GetThisYear(QStringLiteral("Downloads")); }
    TStatYear GetDownloadsLastYear() { return GetLastYear(QStringLiteral("Downloads")); }
    TStatMonth GetPopupsThisMonth() { return GetThisMonth(QStringLiteral("Popups")); }
    TStatMonth GetPopupsLastMonth() { return GetLastMonth(QStringLiteral("Popups")); }
    TStatYear GetPopupsThisYear() { return GetThisYear(QStringLiteral("Popups")); }
    TStatYear GetPopupsLastYear() { return GetLastYear(QStringLiteral("Popups")); }
    TStatMonth GetSpamsThisMonth() { return GetThisMonth(QStringLiteral("Spams")); }
    TStatMonth GetSpamsLastMonth() { return GetLastMonth(QStringLiteral("Spams")); }
    TStatYear GetSpamsThisYear() { return GetThisYear(QStringLiteral("Spams")); }
    TStatYear GetSpamsLastYear() { return GetLastYear(QStringLiteral("Spams")); }
    TStatMonth GetAdsThisMonth() { return GetThisMonth(QStringLiteral("Ads")); }
    TStatMonth GetAdsLastMonth() { return GetLastMonth(QStringLiteral("Ads")); }
    TStatYear GetAdsThisYear() { return GetThisYear(QStringLiteral("Ads")); }
    TStatYear GetAdsLastYear() { return GetLastYear(QStringLiteral("Ads")); }

    // The category's item for a month or a year, appended when missing.
    static XmlElement *FindMonthItem(XmlElement *category, int year, int month);
    static XmlElement *FindYearItem(XmlElement *category, int year);

    // Drops the month items of this and last year other than this and last
    // month; year summaries and older years stay.
    void Prune(XmlElement *category, const QDate &today) const;

    // A counter: 0 when absent, -1 when its text is not a number.
    static qint64 ReadValue(const XmlElement *element, const QString &name);

    // The counters, up to date; the element has no name until something is
    // loaded.
    const XmlElement &Root() const;

private:
    // A category counted today: its items of this month and this year and
    // the values of today's, this month's and the total counter. Items are
    // only ever removed by Prune and LoadFromXml, which drop the entry first.
    struct Running
    {
        QString Name;
        XmlElement *Category = nullptr;
        XmlElement *MonthItem = nullptr;
        XmlElement *YearItem = nullptr;
        QDate Day;
        qint64 DayValue = 0;
        qint64 MonthValue = 0;
        qint64 Total = 0;
        bool Unwritten = false;
    };

    static TStatPeriod periodOf(const QDate &today);
    XmlElement *category(const QString &name, bool create);
    Running *running(const QString &name) const;
    Running startRunning(const QString &name, const QDate &today);
    // Writes every running counter into the element.
    void writeRunning() const;
    static void write(Running &entry);
    TStatMonth monthValues(const QString &category, int year, int month);
    TStatYear yearValues(const QString &category, int year);

    mutable XmlElement m_root;
    mutable std::vector<Running> m_running;
    Clock m_clock;
};
