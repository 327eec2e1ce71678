/*
 * Counts events per category in one XML tree: a category element holds a Total attribute and Item
 * children, month items (Year and Month) with one Val<day> per day and year items (Year only) with
 * one Val<month> per month. Add works on a Running entry that holds today's day, month and total
 * values in memory and points at the items they belong to. Root, category and SaveToXml first
 * write every entry back, so anything reading the tree sees current counts. When the clock moves
 * to a new day, the entry is written, dropped and built again by startRunning, which prunes old
 * month items before it finds the current ones.
 */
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
    // Day 7 is stored as "Val7" in a month item and month 3 as "Val3" in a year item.
    return QStringLiteral("Val") + QString::number(number);
}

// Year and month of an item; a missing attribute gives the caller's value,
// text that is not a number gives -1.
qint64 readKey(const XmlElement *item, const QString &name, qint64 missing)
{
    // Year items have no Month attribute, so a caller passes 0 for it to mean "year summary"; -1
    // matches no real year or month.
    return item->hasAttribute(name) ? TStatistics::ReadValue(item, name) : missing;
}

// A counter raised by count; a value near the limits saturates instead of
// wrapping around.
qint64 raised(qint64 value, qint64 count)
{
    // qAddOverflow leaves the wrapped sum in value and returns true, so value near the maximum
    // plus 20 becomes the maximum, and a negative count past the minimum becomes the minimum.
    if (qAddOverflow(value, count, &value))
        value = count > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return value;
}

// Stores a counter at the end of the attributes, so the attributes follow
// the order of their last update.
void store(XmlElement *element, const QString &name, qint64 value)
{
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
    // Counts not yet written belonged to the tree being replaced.
    m_running.clear();
    // m_root is cleared in place, not replaced, and m_running is emptied first because its
    // pointers lead into the children cleared here.
    m_root.clearAttributes();
    m_root.clearChildren();
    m_root.setName(QString());
    m_root.setValue(QString());
    if (element)
        m_root.assign(*element);
}

void TStatistics::SaveToXml(XmlElement *element) const
{
    if (!element)
        return;
    // Root has no name until a load gave it one, so the target's own name is put back after the
    // copy.
    const QString name = element->name();
    element->assign(Root());
    if (m_root.name().isEmpty())
        element->setName(name);
}

const XmlElement &TStatistics::Root() const
{
    writeRunning();
    return m_root;
}

qint64 TStatistics::ReadValue(const XmlElement *element, const QString &name)
{
    if (!element->hasAttribute(name))
        return 0;
    bool ok = false;
    // Surrounding spaces are allowed: " 42 " reads as 42, while "abc" or an empty text reads as
    // -1.
    const qint64 value = element->attribute(name).trimmed().toLongLong(&ok);
    return ok ? value : -1;
}

XmlElement *TStatistics::category(const QString &name, bool create)
{
    writeRunning();
    // Running values are written first, so the caller sees, and may change, up-to-date attributes.
    return create ? m_root.childOrAdd(name) : m_root.child(name);
}

TStatistics::Running *TStatistics::running(const QString &name) const
{
    // Element names ignore case, so the entries do too.
    for (Running &entry : m_running) {
        if (entry.Name == name || entry.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

TStatistics::Running TStatistics::startRunning(const QString &name, const QDate &today)
{
    Running entry;
    entry.Name = name;
    entry.Day = today;
    entry.Category = category(name, true);
    Prune(entry.Category, today);
    const TStatPeriod period = periodOf(today);
    // The month item first, then the year item, as they are added when new.
    entry.MonthItem = FindMonthItem(entry.Category, period.ThisYear, period.ThisMonth);
    entry.YearItem = FindYearItem(entry.Category, period.ThisYear);
    // A counter missing from a new item reads as 0, so a first count of the day starts from zero.
    entry.DayValue = ReadValue(entry.MonthItem, valueName(today.day()));
    entry.MonthValue = ReadValue(entry.YearItem, valueName(period.ThisMonth));
    entry.Total = ReadValue(entry.Category, TotalName);
    return entry;
}

void TStatistics::write(Running &entry)
{
    if (!entry.Unwritten)
        return;
    // The day's number picks the Val attribute of the month item and the month's number that of
    // the year item.
    store(entry.MonthItem, valueName(entry.Day.day()), entry.DayValue);
    store(entry.YearItem, valueName(entry.Day.month()), entry.MonthValue);
    store(entry.Category, TotalName, entry.Total);
    entry.Unwritten = false;
}

void TStatistics::writeRunning() const
{
    for (Running &entry : m_running)
        write(entry);
}

void TStatistics::Add(const QString &categoryName, qint64 count)
{
    // One reading of the clock, so a count at midnight stays in one day.
    const QDate today = m_clock();
    Running *entry = running(categoryName);
    // A category not yet counted gets an entry too, through the same path as a new day.
    if (!entry || entry->Day != today) {
        // A new day: yesterday's counts go into the tree before it is pruned.
        if (entry) {
            write(*entry);
            // The index is taken from the pointer's distance to the start of the vector, since
            // erase needs an iterator.
            m_running.erase(m_running.begin() + (entry - m_running.data()));
        }
        m_running.push_back(startRunning(categoryName, today));
        // push_back can move every entry, so the pointer is taken again from the new last element.
        entry = &m_running.back();
    }
    entry->DayValue = raised(entry->DayValue, count);
    entry->MonthValue = raised(entry->MonthValue, count);
    entry->Total = raised(entry->Total, count);
    entry->Unwritten = true;
}

qint64 TStatistics::GetTotal(const QString &categoryName)
{
    // The status bar reads it on every refresh.
    if (const Running *entry = running(categoryName))
        return entry->Total;
    return ReadValue(category(categoryName, true), TotalName);
}

void TStatistics::ResetDownloadsTotal()
{
    const QString name = QStringLiteral("Downloads");
    XmlElement *element = category(name, false);
    // Only a positive total is reset; the running entry is set too, or its next write would bring
    // the old total back.
    if (element && ReadValue(element, TotalName) > 0) {
        // The day, month and year counters stay; only the total goes back to zero.
        element->setAttribute(TotalName, QStringLiteral("0"));
        if (Running *entry = running(name))
            entry->Total = 0;
    }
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
    // In January of year Y this gives month 12 of year Y - 1; in any other month, the month before
    // in the same year.
    period.LastMonth = period.ThisMonth == 1 ? 12 : period.ThisMonth - 1;
    period.LastMonthYear = period.ThisMonth == 1 ? period.ThisYear - 1 : period.ThisYear;
    return period;
}

XmlElement *TStatistics::FindMonthItem(XmlElement *categoryElement, int year, int month)
{
    // The current items are normally the last ones, so search from the end.
    for (int i = categoryElement->childCount() - 1; i >= 0; --i) {
        XmlElement *item = categoryElement->childAt(i);
        // A year item lacks Month and reads as -1 here, so it never matches a month.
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
        // A missing Month reads as 0, which marks the year summary; month items have a month of 1
        // to 12 and do not match.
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
        // Items of older years are left as they are, so their month items stay in the tree.
        if (year != period.ThisYear && year != period.ThisYear - 1)
            continue;
        // The month test alone decides, whichever of the two years it is.
        const qint64 month = readKey(item, MonthName, 0);
        // In March, month items 3 and 2 of this year and of last year stay, other months of both
        // years go, and year items (month 0) always stay.
        if (month != 0 && month != period.ThisMonth && month != period.LastMonth)
            categoryElement->removeChild(item);
    }
}

TStatMonth TStatistics::monthValues(const QString &categoryName, int year, int month)
{
    TStatMonth result;
    // Days comes from the calendar and is set even when the category is missing and all values
    // stay zero.
    result.Days = QDate(year, month, 1).daysInMonth();
    XmlElement *element = category(categoryName, false);
    if (!element)
        return result;
    // A missing month item is appended empty, so every day reads as 0; days past the month's end,
    // such as day 31 of April, read as 0 as well.
    const XmlElement *item = FindMonthItem(element, year, month);
    for (int day = 1; day <= 31; ++day)
        result.Values[size_t(day - 1)] = ReadValue(item, valueName(day));
    return result;
}

TStatYear TStatistics::yearValues(const QString &categoryName, int year)
{
    // The braces set all twelve values to zero, which is what a missing category returns.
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
