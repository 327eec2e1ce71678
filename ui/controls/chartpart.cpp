/*
 * Reads value lists of mixed kinds into the part's labels and numbers, and lays out its plot area.
 * valueKind sorts each QVariant by type and toNumber turns it into a double; SetValues and
 * SetLabels build on the two. Draw picks the rectangle and writes the title.
 */
#include "ui/controls/chartpart.h"

#include <QPainter>

#include <optional>

TChartPart::ValueKind TChartPart::valueKind(const QVariant &value)
{
    // Types not listed, booleans among them, are Other and are skipped by both setters.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return ValueKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueKind::Floating;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return ValueKind::Text;
    default:
        return ValueKind::Other;
    }
}

// The number a value stands for; none for values of other kinds.
std::optional<double> TChartPart::toNumber(const QVariant &value)
{
    switch (valueKind(value)) {
    case ValueKind::Integer:
    case ValueKind::Floating:
        return value.toDouble();
    case ValueKind::Text: {
        const QString text = value.toString();
        bool ok = false;
        const double number = text.trimmed().toDouble(&ok);
        if (!ok)
            throw ChartConvertError(QStringLiteral("\"%1\" is not a number").arg(text).toStdString());
        return number;
    }
    case ValueKind::Other:
        break;
    }
    return std::nullopt;
}

void TChartPart::SetLabels(const QVariantList &values)
{
    // Appends without clearing, so a second call adds to the labels already there.
    for (const QVariant &value : values) {
        switch (valueKind(value)) {
        case ValueKind::Integer:
            Labels.append(value.toString());
            break;
        case ValueKind::Floating:
            Labels.append(ChartDraw::formatGeneral(value.toDouble()));
            break;
        case ValueKind::Text:
            Labels.append(value.toString());
            break;
        case ValueKind::Other:
            break;
        }
    }
}

void TChartPart::SetValues(const QVariantList &values)
{
    QList<double> accepted;
    accepted.reserve(values.size());
    double sum = 0;
    // An empty list leaves MaxValue at -1.7e308 and MinValue at 1.7e308. A NaN fails both
    // comparisons, so it never becomes an extreme, though it makes Sum NaN.
    double maxValue = -1.7e308;
    double minValue = 1.7e308;
    for (const QVariant &value : values) {
        const std::optional<double> number = toNumber(value);
        if (!number)
            continue;
        accepted.append(*number);
        sum += *number;
        if (*number > maxValue)
            maxValue = *number;
        if (*number < minValue)
            minValue = *number;
    }
    // The fields change only after every value has converted, so a throw leaves Sum and the
    // extremes as they were too.
    Values = std::move(accepted);
    Sum = sum;
    MaxValue = maxValue;
    MinValue = minValue;
}

void TChartPart::Draw(const ChartRect &rect, QPainter &canvas)
{
    PlotRect = Width != 0 && Height != 0 ? ChartRect{Left, Top, Left + Width, Top + Height} : rect;
    if (Title.isEmpty())
        return;
    canvas.setFont(ChartDraw::font(TitleFont, TitleSize));
    const int width = ChartDraw::textWidth(canvas, Title);
    ChartDraw::textOut(canvas, (PlotRect.left + PlotRect.right - width) / 2, PlotRect.top + 2, Title,
                       TitleColor);
    // With a text height of 13 the plot starts 18 pixels lower; the title font stays set on the
    // painter.
    PlotRect.top += ChartDraw::textHeight(canvas) + 5;
}

qsizetype TChartPart::ValueHigh() const
{
    // An empty part gives -1.
    return Values.size() - 1;
}
