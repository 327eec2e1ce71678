/*
 * Draws a block map of a file into an off-screen image and copies that image to the widget on
 * paint. m_blocks holds one colour per block. The setters change colours or geometry and then call
 * Redraw, which repaints every block into m_buffer, while SetProgress repaints only the blocks it
 * changes, through DrawBlock. A change of Length or Scale rebuilds the block list with every block
 * empty. Geometry changes also reset the fixed height from heightForWidth, so the rows the current
 * width needs are shown.
 */
#include "ui/controls/zrprogression.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <limits>

TZrProgression::TZrProgression(QWidget *parent)
    : QWidget(parent)
    , m_color(ColorFromBgr(0xFFFFFF))
    , m_doneColor(ColorFromBgr(0xFF0000))
    , m_currentColor(ColorFromBgr(0xFF00FF))
    , m_emptyColor(ColorFromBgr(0xC0C0C0))
    , m_activeColor(ColorFromBgr(0xFF00FF))
    , m_ticksColor(ColorFromBgr(0x000000))
{
    // The width follows the layout, and the height is fixed to what that width needs.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The blocks must exist before the first height and the first image are computed.
    resetBlocks();
    resize(500, heightForWidth(500));
    Redraw();
}

TZrProgression::~TZrProgression() = default;

QColor TZrProgression::ColorFromBgr(quint32 bgr)
{
    // The low byte is red and the high byte blue: 0xFF0000 gives QColor(0, 0, 255).
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// --- Geometry -------------------------------------------------------------------

int TZrProgression::BlocksPerRow(int width) const
{
    const int cell = CellWidth();
    // Example: with block width 3 and tick width 1 a cell is 6 pixels wide, so 500 pixels hold 83
    // blocks.
    return cell > 0 ? width / cell : 0;
}

int TZrProgression::heightForWidth(int width) const
{
    const int perRow = BlocksPerRow(width);
    // When no column fits, the current height is kept rather than dividing by zero.
    if (perRow < 1)
        return height();
    // Rounded up: the default 1024 blocks at 83 per row need 13 rows, which is 13 * 6 = 78 pixels.
    const int rows = (BlockCount() + perRow - 1) / perRow;
    return rows * CellHeight();
}

QSize TZrProgression::sizeHint() const
{
    return QSize(500, heightForWidth(500));
}

QRect TZrProgression::BlockRect(int index) const
{
    const int perRow = BlocksPerRow(width());
    if (perRow < 1 || index < 0 || index >= BlockCount())
        return QRect();
    const int left = (index % perRow) * CellWidth();
    const int top = (index / perRow) * CellHeight();
    // The outline is drawn inside the rectangle; one tick parts neighbours.
    return QRect(left, top, m_blockWidth + 2 * m_ticksWidth, m_blockHeight + 2 * m_ticksWidth);
}

void TZrProgression::updateHeight()
{
    const int wanted = heightForWidth(width());
    if (wanted != height()) {
        setFixedHeight(wanted);
        updateGeometry();
    }
}

// --- Drawing ----------------------------------------------------------------------

void TZrProgression::DrawBlock(int index)
{
    const QRect rect = BlockRect(index);
    // Blocks outside the grid are skipped, as are all blocks before Redraw has made an image;
    // Redraw draws them all later.
    if (rect.isEmpty() || m_buffer.isNull())
        return;
    QPainter painter(&m_buffer);
    painter.setBrush(m_blocks.at(index));
    if (m_ticksWidth > 0) {
        QPen pen(m_ticksColor, m_ticksWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        // A pen of width w is centred on the path: inset by half of it so
        // the outline stays inside the block's rectangle.
        const qreal half = m_ticksWidth / 2.0;
        painter.drawRect(QRectF(rect).adjusted(half, half, -half, -half));
    } else {
        painter.setPen(Qt::NoPen);
        painter.drawRect(rect);
    }
}

void TZrProgression::Redraw()
{
    // A zero-sized widget keeps no image, and paintEvent then draws nothing.
    if (width() < 1 || height() < 1) {
        m_buffer = QImage();
        update();
        return;
    }
    // The image is rebuilt at the current size and filled with the background colour before the
    // blocks are drawn on it.
    m_buffer = QImage(size(), QImage::Format_RGB32);
    m_buffer.fill(m_color);
    for (int i = 0; i < BlockCount(); ++i)
        DrawBlock(i);
    update();
}

void TZrProgression::paintEvent(QPaintEvent *)
{
    if (m_buffer.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_buffer);
}

void TZrProgression::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only a change of width changes the number of rows needed; a change of height alone just
    // redraws.
    if (event->size().width() != event->oldSize().width())
        updateHeight();
    Redraw();
}

// --- Properties --------------------------------------------------------------------

void TZrProgression::SetColor(const QColor &color)
{
    m_color = color;
    Redraw();
}

void TZrProgression::SetDoneColor(const QColor &color)
{
    m_doneColor = color;
    Redraw();
}

void TZrProgression::SetCurrentColor(const QColor &color)
{
    m_currentColor = color;
    Redraw();
}

void TZrProgression::SetEmptyColor(const QColor &color)
{
    m_emptyColor = color;
    Redraw();
}

void TZrProgression::SetActiveColor(const QColor &color)
{
    m_activeColor = color;
    Redraw();
}

void TZrProgression::SetTicksColor(const QColor &color)
{
    m_ticksColor = color;
    Redraw();
}

void TZrProgression::SetTicksWidth(int width)
{
    // Negative widths are taken as 0, here and in the two setters that follow.
    m_ticksWidth = std::max(0, width);
    updateHeight();
    Redraw();
}

void TZrProgression::SetBlockWidth(int width)
{
    m_blockWidth = std::max(0, width);
    updateHeight();
    Redraw();
}

void TZrProgression::SetBlockHeight(int height)
{
    m_blockHeight = std::max(0, height);
    updateHeight();
    Redraw();
}

void TZrProgression::resetBlocks()
{
    // Example: the default 1048576 bytes at 1024 per block give 1024 blocks. Division truncates,
    // so bytes past the last whole block have no block of their own. The count stops at MaxBlocks,
    // and a non-positive scale gives no blocks at all.
    const qint64 count = m_scale > 0 ? std::min(m_length / m_scale, MaxBlocks) : 0;
    // Every block starts empty, which discards any earlier progress.
    m_blocks = QList<QColor>(count, m_emptyColor);
}

void TZrProgression::SetLength(qint64 length)
{
    // Non-positive values are ignored and leave the map as it is.
    if (length <= 0)
        return;
    m_length = length;
    resetBlocks();
    updateHeight();
    Redraw();
}

void TZrProgression::SetScale(qint64 scale)
{
    if (scale <= 0)
        return;
    m_scale = scale;
    resetBlocks();
    updateHeight();
    Redraw();
}

// --- Progress ------------------------------------------------------------------------

void TZrProgression::AddColor(const QColor &color)
{
    m_palette.append(color);
}

QColor TZrProgression::colorForId(int id)
{
    if (m_palette.isEmpty())
        return m_doneColor;
    // Each id gets the index of its first appearance, and ids beyond the palette size wrap around:
    // with 3 colours, the fourth id met takes the first colour.
    qsizetype index = m_ids.indexOf(id);
    if (index < 0) {
        m_ids.append(id);
        index = m_ids.size() - 1;
    }
    return m_palette.at(index % m_palette.size());
}

void TZrProgression::SetProgress(qint64 Position, qint64 Count, int Id)
{
    if (m_scale <= 0 || Count <= 0)
        return;
    const QColor color = colorForId(Id);
    const bool single = m_palette.isEmpty();
    const qint64 lastBlock = qint64(BlockCount()) - 1;
    // Without a palette, a block marked current or active by an earlier call becomes done, so only
    // the newest range shows a current block.
    if (single) {
        for (int i = 0; i < BlockCount(); ++i) {
            if (m_blocks.at(i) == m_currentColor || m_blocks.at(i) == m_activeColor) {
                m_blocks[i] = color;
                DrawBlock(i);
            }
        }
    }
    const qint64 start = std::max<qint64>(Position, 0);
    // Only blocks holding bytes of the range; the sum cannot overflow for
    // sizes a file can have, but is kept in range anyway.
    const qint64 end = Position > std::numeric_limits<qint64>::max() - Count ? std::numeric_limits<qint64>::max()
                                                                              : Position + Count - 1;
    // A range that ends before byte 0 touches no block.
    if (end >= 0) {
        const qint64 first = start / m_scale;
        // Example: with scale 1024, Position 1000 and Count 2000 cover bytes 1000..2999, which are
        // blocks 0 to 2; the end is capped at the last block.
        const qint64 last = std::min(end / m_scale, lastBlock);
        for (qint64 i = first; i <= last; ++i) {
            if (m_blocks.at(i) == m_emptyColor) {
                m_blocks[i] = color;
                DrawBlock(int(i));
            }
        }
        // In single-colour mode, the empty block just after the range is marked current when it
        // lies inside the map.
        if (single && last + 1 <= lastBlock && last + 1 >= first && m_blocks.at(last + 1) == m_emptyColor) {
            m_blocks[last + 1] = m_currentColor;
            DrawBlock(int(last + 1));
        }
    }
    // DrawBlock paints only the buffer; update schedules the copy to the screen.
    update();
}
