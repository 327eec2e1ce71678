// Date text and stored date numbers: the codec every stored file goes
// through and the date of a news overview line. A date that reads must be
// written so that it reads as the same moment, and each numeric form that
// gives a date must give the same number back.
#include "fuzztree.h"

#include "base/datecodec.h"
#include "plugins/protocols/nntp/overview.h"

#include <QLocale>

#include <cmath>
#include <cstring>

namespace {

const QList<QLocale> &locales()
{
    static const QList<QLocale> list = {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                        QLocale(QLocale::German, QLocale::Germany),
                                        QLocale(QLocale::French, QLocale::France)};
    return list;
}

QByteArray show(const QDateTime &d)
{
    return d.isValid() ? d.toString(Qt::ISODateWithMs).toUtf8() + " zone " + QByteArray::number(d.timeSpec())
                       : QByteArrayLiteral("(unset)");
}

// Text as settings, projects and histories hold it.
void checkText(const QString &text, const QLocale &locale)
{
    const QDateTime value = DateCodec::fromText(text, locale);
    if (!value.isValid())
        return;
    // Stored text carries whole seconds.
    const QString written = DateCodec::toText(value);
    if (written.isEmpty())
        fuzzFail("a date that reads is written as no date", text.toUtf8());
    const QDateTime again = DateCodec::fromText(written, locale);
    if (again != value.addMSecs(-value.time().msec()))
        fuzzFail("written date text reads as another moment", show(value), show(again));
    if (DateCodec::toText(again) != written)
        fuzzFail("date text changed from one save to the next", written.toUtf8(), DateCodec::toText(again).toUtf8());
}

// A day count: once read, it reads the same again.
void checkDays(double days)
{
    const QDateTime value = DateCodec::fromDays(days);
    if (!value.isValid())
        return;
    const double back = DateCodec::toDays(value);
    const QDateTime again = DateCodec::fromDays(back);
    if (again != value)
        fuzzFail("a day count does not keep its date", QByteArray::number(days, 'g', 17) + " " + show(value),
                 QByteArray::number(back, 'g', 17) + " " + show(again));
    if (std::fabs(std::fabs(back) - std::fabs(days)) > 1.0 / 86400000 + 1e-9 * std::fabs(days))
        fuzzFail("a day count moved", QByteArray::number(days, 'g', 17), QByteArray::number(back, 'g', 17));
}

void checkDosStamp(quint32 stamp)
{
    const QDateTime value = DateCodec::fromDosStamp(stamp);
    if (value.isValid() && DateCodec::toDosStamp(value) != stamp)
        fuzzFail("a DOS stamp does not keep its value", QByteArray::number(stamp, 16),
                 QByteArray::number(DateCodec::toDosStamp(value), 16));
}

void checkWholeDays(qint32 days)
{
    const QDate value = DateCodec::fromWholeDays(days);
    if (value.isValid() && DateCodec::toWholeDays(value) != days)
        fuzzFail("a whole day count does not keep its value", QByteArray::number(days),
                 QByteArray::number(DateCodec::toWholeDays(value)));
}

// The overview's date field: a valid date is in UTC, and written back in
// the news form it reads as the same moment.
void checkNewsDate(const QByteArray &field)
{
    const QDateTime value = NntpHeader::parseDate(field);
    if (!value.isValid())
        return;
    if (value.timeSpec() != Qt::UTC)
        fuzzFail("a news date is not in UTC", field, show(value));
    if (value.date().year() < 1000 || value.date().year() > 9999)
        return;
    const QByteArray written =
        QLocale::c().toString(value, QStringLiteral("d MMM yyyy HH:mm:ss")).toLatin1() + " +0000";
    const QDateTime again = NntpHeader::parseDate(written);
    if (again != value)
        fuzzFail("a news date written back reads as another moment", field + " -> " + written, show(again));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Dates are short; long input only slows the locale formats down.
    if (size > 256)
        return 0;
    const QString text = QString::fromUtf8(bytes);
    for (const QLocale &locale : locales())
        checkText(text, locale);
    checkNewsDate(bytes);

    if (size >= sizeof(double)) {
        double days;
        std::memcpy(&days, data, sizeof days);
        checkDays(days);
        // Also as text, as a settings value holds it.
        checkDays(text.toDouble());
    }
    if (size >= sizeof(quint32)) {
        quint32 n;
        std::memcpy(&n, data, sizeof n);
        checkDosStamp(n);
        checkWholeDays(qint32(n));
    }
    return 0;
}
