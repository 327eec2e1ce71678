#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QWidget>

// A file drawn as a grid of equal blocks, each standing for Scale bytes,
// coloured by the byte ranges reported to it. Without a palette a range
// turns its blocks DoneColor and the block after it CurrentColor; once a
// palette is added every caller-chosen id gets a colour of its own, in the
// order ids are first met. A block keeps the first colour it gets until
// Length or Scale change. The control takes the height its width needs.
class TZrProgression : public QWidget
{
    Q_OBJECT

public:
    explicit TZrProgression(QWidget *parent = nullptr);
    ~TZrProgression() override;

    // Colours given as blue-green-red numbers ($FF0000 is blue).
    static QColor ColorFromBgr(quint32 bgr);

    QColor Color() const { return m_color; }
    QColor DoneColor() const { return m_doneColor; }
    QColor CurrentColor() const { return m_currentColor; }
    QColor EmptyColor() const { return m_emptyColor; }
    QColor ActiveColor() const { return m_activeColor; }
    QColor TicksColor() const { return m_ticksColor; }
    void SetColor(const QColor &color);
    void SetDoneColor(const QColor &color);
    void SetCurrentColor(const QColor &color);
    void SetEmptyColor(const QColor &color);
    void SetActiveColor(const QColor &color);
    void SetTicksColor(const QColor &color);

    int TicksWidth() const { return m_ticksWidth; }
    int BlockWidth() const { return m_blockWidth; }
    int BlockHeight() const { return m_blockHeight; }
    void SetTicksWidth(int width);
    void SetBlockWidth(int width);
    void SetBlockHeight(int height);

    qint64 Length() const { return m_length; }
    qint64 Scale() const { return m_scale; }
    // 0 is refused; any other value empties the map.
    void SetLength(qint64 length);
    void SetScale(qint64 scale);

    // From the first call on, ids take palette colours.
    void AddColor(const QColor &color);
    // Colours the blocks holding bytes Position .. Position + Count - 1.
    void SetProgress(qint64 Position, qint64 Count, int Id);

    int BlockCount() const { return int(m_blocks.size()); }
    QColor BlockColor(int index) const { return m_blocks.value(index); }
    int CellWidth() const { return m_blockWidth + 3 * m_ticksWidth; }
    int CellHeight() const { return m_blockHeight + 3 * m_ticksWidth; }
    int BlocksPerRow(int width) const;
    // Empty when no whole cell fits in the width.
    QRect BlockRect(int index) const;
    const QImage &Buffer() const { return m_buffer; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Largest map the control keeps: Length / Scale beyond it is capped.
    static constexpr qint64 MaxBlocks = 1 << 16;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void resetBlocks();
    void updateHeight();
    void Redraw();
    void DrawBlock(int index);
    QColor colorForId(int id);

    QColor m_color;
    QColor m_doneColor;
    QColor m_currentColor;
    QColor m_emptyColor;
    QColor m_activeColor;
    QColor m_ticksColor;
    int m_ticksWidth = 1;
    int m_blockWidth = 3;
    int m_blockHeight = 3;
    qint64 m_length = 1048576;
    qint64 m_scale = 1024;
    QList<QColor> m_blocks;
    QList<QColor> m_palette;
    QList<int> m_ids;
    QImage m_buffer;
};
