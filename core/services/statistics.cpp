#include "core/services/statistics.h"

#include "base/localclock.h"

#include <QtNumeric>

#include <limits>

namespace {

const QString YearName = QStringLiteral("Year");
const QString MonthName = QStringLiteral("Month");
const QString TotalName = QStringLiteral("Total");
const QString ItemName = QStringLiteral("Item");

QString valueName(int number)
{
    return QStringLiteral("Val") + QString::number(number);
}

// Year and month of an item; a missing attribute gives the caller's value,
// text that is not a number gives -1.
qint64 readKey(const XmlElement *item, const QString &name, qint64 missing)
{
    return item->hasAttribute(name) ? TStatistics::ReadValue(item, name) : missing;
}

// Raises a counter by count and moves it to the end of the attributes, so
// the attributes follow the order of their last update. A stored value
// near the limits saturates instead of wrapping around.
void raise(XmlElement *element, const QString &name, qint64 count)
{
    qint64 value = TStatistics::ReadValue(element, name);
    if (qAddOverflow(value, count, &value))
        value = count > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    element->removeAttribute(name);
    element->setIntAttribute(name, value);
}

} // namespace

TStatistics::TStatistics()
    : m_clock([] { return LocalClock::today(); })
{
}

TStatistics::~TStatistics() = default;

void TStatistics::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void TStatistics::LoadFromXml(const XmlElement *element)
{
    Root.clearAttributes();
    Root.clearChildren();
    Root.setName(QString());
    Root.setValue(QString());
    if (element)
        Root.assign(*element);
}

void TStatistics::SaveToXml(XmlElement *element) const
{
    if (!element)
        return;
    const QString name = element->name();
    element->assign(Root);
    if (Root.name().isEmpty())
        element->setName(name);
}

qint64 TStatistics::ReadValue(const XmlElement *element, const QString &name)
{
    if (!element->hasAttribute(name))
        return 0;
    bool ok = false;
    const qint64 value = element->attribute(name).trimmed().toLongLong(&ok);
    return ok ? value : -1;
}

XmlElement *TStatistics::category(const QString &name, bool create)
{
    return create ? Root.childOrAdd(name) : Root.child(name);
}

void TStatistics::Add(const QString &categoryName, qint64 count)
{
    XmlElement *element = category(categoryName, true);
    // Every step of every download counts here. One reading of the clock,
    // so a count at midnight stays in one day.
    const QDate today = m_clock();
    Prune(element, today);
    Increment(element, count, today);
}

qint64 TStatistics::GetTotal(const QString &categoryName)
{
    return ReadValue(category(categoryName, true), TotalName);
}

void TStatistics::ResetDownloadsTotal()
{
    XmlElement *element = category(QStringLiteral("Downloads"), false);
    if (element && ReadValue(element, TotalName) > 0)
        element->setAttribute(TotalName, QStringLiteral("0"));
}

TStatPeriod TStatistics::GetPeriod() const
{
    return periodOf(m_clock());
}

TStatPeriod TStatistics::periodOf(const QDate &today)
{
    TStatPeriod period;
    period.ThisMonth = today.month();
    period.ThisYear = today.year();
    period.LastMonth = period.ThisMonth == 1 ? 12 : period.ThisMonth - 1;
    period.LastMonthYear = period.ThisMonth == 1 ? period.ThisYear - 1 : period.ThisYear;
    return period;
}

XmlElement *TStatistics::FindMonthItem(XmlElement *categoryElement, int year, int month)
{
    // The current items are normally the last ones, so search from the end.
    for (int i = categoryElement->childCount() - 1; i >= 0; --i) {
        XmlElement *item = categoryElement->childAt(i);
        if (readKey(item, YearName, -1) == year && readKey(item, MonthName, -1) == month)
            return item;
    }
    XmlElement *item = categoryElement->addChild(ItemName);
    item->setIntAttribute(YearName, year);
    item->setIntAttribute(MonthName, month);
    return item;
}

XmlElement *TStatistics::FindYearItem(XmlElement *categoryElement, int year)
{
    for (int i = categoryElement->childCount() - 1; i >= 0; --i) {
        XmlElement *item = categoryElement->childAt(i);
        if (readKey(item, YearName, -1) == year && readKey(item, MonthName, 0) == 0)
            return item;
    }
    XmlElement *item = categoryElement->addChild(ItemName);
    item->setIntAttribute(YearName, year);
    return item;
}

void TStatistics::Prune(XmlElement *categoryElement, const QDate &today) const
{
    const TStatPeriod period = periodOf(today);
    for (int i = categoryElement->childCount() - 1; i >= 0; --i) {
        XmlElement *item = categoryElement->childAt(i);
        const qint64 year = readKey(item, YearName, -1);
        if (year != period.ThisYear && year != period.ThisYear - 1)
            continue;
        // The month test alone decides, whichever of the two years it is.
        const qint64 month = readKey(item, MonthName, 0);
        if (month != 0 && month != period.ThisMonth && month != period.LastMonth)
            categoryElement->removeChild(item);
    }
}

void TStatistics::Increment(XmlElement *categoryElement, qint64 count, const QDate &today) const
{
    const TStatPeriod period = periodOf(today);
    const int day = today.day();
    raise(FindMonthItem(categoryElement, period.ThisYear, period.ThisMonth), valueName(day), count);
    raise(FindYearItem(categoryElement, period.ThisYear), valueName(period.ThisMonth), count);
    raise(categoryElement, TotalName, count);
}

TStatMonth TStatistics::monthValues(const QString &categoryName, int year, int month)
{
    TStatMonth result;
    result.Days = QDate(year, month, 1).daysInMonth();
    XmlElement *element = category(categoryName, false);
    if (!element)
        return result;
    const XmlElement *item = FindMonthItem(element, year, month);
    for (int day = 1; day <= 31; ++day)
        result.Values[size_t(day - 1)] = ReadValue(item, valueName(day));
    return result;
}

TStatYear TStatistics::yearValues(const QString &categoryName, int year)
{
    TStatYear result{};
    XmlElement *element = category(categoryName, false);
    if (!element)
        return result;
    const XmlElement *item = FindYearItem(element, year);
    for (int month = 1; month <= 12; ++month)
        result[size_t(month - 1)] = ReadValue(item, valueName(month));
    return result;
}

TStatMonth TStatistics::GetThisMonth(const QString &categoryName)
{
    const TStatPeriod period = GetPeriod();
    return monthValues(categoryName, period.ThisYear, period.ThisMonth);
}

TStatMonth TStatistics::GetLastMonth(const QString &categoryName)
{
    const TStatPeriod period = GetPeriod();
    return monthValues(categoryName, period.LastMonthYear, period.LastMonth);
}

TStatYear TStatistics::GetThisYear(const QString &categoryName)
{
    return yearValues(categoryName, GetPeriod().ThisYear);
}

TStatYear TStatistics::GetLastYear(const QString &categoryName)
{
    // The calendar year before this one, also in January.
    return yearValues(categoryName, GetPeriod().ThisYear - 1);
}
