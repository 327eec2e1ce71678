#pragma once

#include <QIcon>
#include <QList>
#include <QStyledItemDelegate>

#include <vector>

// Roles the list models answer beyond Qt's own.
enum TListRole {
    // The percent a progress cell shows as a bar, 0..100; none: no bar.
    PercentRole = Qt::UserRole + 1,
    // Index of the row's icon in the list's images; none or -1: no icon.
    ImageIndexRole,
};

// Draws the cells of the program's lists: the row's icon from the list's
// images, the grid lines (a tree view has none of its own) and, in the
// progress column, a bar left of the percent text.
class TProgressDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TProgressDelegate(QObject *parent = nullptr);

    void SetShowGrids(bool show) { m_showGrids = show; }
    bool ShowGrids() const { return m_showGrids; }
    // The column that gets the bar; -1: none.
    void SetProgressColumn(int column) { m_progressColumn = column; }
    int ProgressColumn() const { return m_progressColumn; }
    // The icons ImageIndexRole points into.
    void SetImages(const QList<QIcon> &images) { m_images = images; }
    const QList<QIcon> &Images() const { return m_images; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Draws the bar of percent into a progress cell of rect.
    static void DrawProgress(QPainter *painter, const QRect &cell, int percent, const QPalette &palette,
                             const QFontMetrics &metrics);
    // The rectangle the bar's frame takes in a cell.
    static QRect ProgressFrame(const QRect &cell, const QFontMetrics &metrics);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    // Heights of a cell, for the font and icon size they were worked out for.
    struct CellHeight
    {
        size_t font = 0;
        QSize icon;
        int height = -1;
    };
    mutable std::vector<CellHeight> m_cellHeights;
    bool m_showGrids = false;
    int m_progressColumn = -1;
    QList<QIcon> m_images;
};
