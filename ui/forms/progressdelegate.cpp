#include "ui/forms/progressdelegate.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

// The bar's fill: the highlight colour with its first pixel column white,
// so that a filled bar shows thin white lines every 8 pixels.
QBrush barBrush(const QColor &highlight)
{
    QImage pattern(8, 8, QImage::Format_RGB32);
    pattern.fill(highlight);
    for (int y = 0; y < 8; ++y)
        pattern.setPixelColor(0, y, Qt::white);
    return QBrush(pattern);
}

} // namespace

TProgressDelegate::TProgressDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void TProgressDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant image = index.data(ImageIndexRole);
    if (!image.isValid())
        return;
    const int i = image.toInt();
    if (i >= 0 && i < m_images.size()) {
        option->icon = m_images.at(i);
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
}

QSize TProgressDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A tree with rows of one height asks the cells of one row for their
    // height alone, giving no width, each time it lays its rows out (many
    // times a second in a crawl). Cells are one line of text and maybe an
    // icon: the height is worked out once per font and icon size.
    if (option.rect.width() >= 0)
        return QStyledItemDelegate::sizeHint(option, index);
    const QVariant image = index.data(ImageIndexRole);
    const bool icon = index.data(Qt::DecorationRole).isValid()
                      || (image.isValid() && image.toInt() >= 0 && image.toInt() < m_images.size());
    const QSize iconSize = icon ? option.decorationSize : QSize();
    const size_t font = qHash(option.font);
    for (const CellHeight &known : m_cellHeights) {
        if (known.font == font && known.icon == iconSize)
            return QSize(0, known.height);
    }
    // A few kinds of cell at most: a font change starts afresh.
    if (m_cellHeights.size() >= 8)
        m_cellHeights.clear();
    m_cellHeights.push_back({font, iconSize, QStyledItemDelegate::sizeHint(option, index).height()});
    return QSize(0, m_cellHeights.back().height);
}

void TProgressDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    if (index.column() == m_progressColumn) {
        const QVariant percent = index.data(PercentRole);
        if (percent.isValid())
            DrawProgress(painter, option.rect, percent.toInt(), option.palette, option.fontMetrics);
    }
    if (m_showGrids) {
        painter->setPen(option.palette.color(QPalette::Mid));
        const QRect r = option.rect;
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->drawLine(r.topRight(), r.bottomRight());
    }
    painter->restore();
}

QRect TProgressDelegate::ProgressFrame(const QRect &cell, const QFontMetrics &metrics)
{
    QRect frame = cell.adjusted(2, 2, -2, -2);
    frame.setRight(frame.right() - metrics.horizontalAdvance(QStringLiteral("100%")) - 2);
    return frame;
}

void TProgressDelegate::DrawProgress(QPainter *painter, const QRect &cell, int percent, const QPalette &palette,
                                     const QFontMetrics &metrics)
{
    const QRect frame = ProgressFrame(cell, metrics);
    if (frame.width() < 3 || frame.height() < 3)
        return;
    // A plug-in may report more than 100 % or less than 0.
    percent = std::clamp(percent, 0, 100);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(palette.color(QPalette::Dark));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(frame, 2, 2);
    QRect fill = frame.adjusted(1, 1, -1, -1);
    fill.setWidth(fill.width() * percent / 100);
    if (fill.width() > 0) {
        painter->setBrushOrigin(fill.topLeft());
        painter->fillRect(fill, barBrush(palette.color(QPalette::Active, QPalette::Highlight)));
    }
    painter->restore();
}
