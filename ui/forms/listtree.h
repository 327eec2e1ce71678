#pragma once

#include <QByteArray>
#include <QHash>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

class QPaintEvent;
class TProgressDelegate;

// The look and handling the program's lists share: whole rows are
// selected, several at a time, by any mouse button; the header's columns
// can be dragged, resized and chosen from its context menu; grid lines are
// switched on and off; the list's own menu opens on a right click; the
// Delete key is the list's to handle and goes no further.
//
// After setting the model, the owner calls SetDefaultColumns: the columns
// from that count on start hidden, and that arrangement is the one the
// list goes back to when a stored one does not read.
//
// What the model changes while the program works (rows added, removed or
// changed, hundreds a second in a crawl) is drawn at most once a second,
// the pace of the main window's refresh, and only as far as the list shows
// it; what the user does in the list (a click, a key, the wheel, a resize)
// is drawn at once.
class TListTree : public QTreeView
{
    Q_OBJECT

public:
    explicit TListTree(QWidget *parent = nullptr);
    ~TListTree() override;

    TProgressDelegate *Delegate() const { return m_delegate; }
    void SetShowGrids(bool show);
    bool ShowGrids() const;
    // The icons the rows' image indexes point into.
    void SetImages(const QList<QIcon> &images);

    // The list menu, opened on a right click; not owned.
    void SetPopupMenu(QMenu *menu) { m_popup = menu; }
    QMenu *PopupMenu() const { return m_popup.data(); }

    // The first visible columns and their widths; the others are hidden.
    void SetDefaultColumns(int visible, const QList<int> &widths);
    // The header's arrangement right after SetDefaultColumns.
    QByteArray DefaultLayout() const { return m_defaultLayout; }
    // A column that is never made narrower than width.
    void SetMinimumColumnWidth(int column, int width);

    // The header's column chooser, built for the columns as they are now.
    QMenu *CreateColumnMenu(QWidget *parent);

    // The rows the user selected, as indexes of column 0, in the list's
    // order.
    QModelIndexList SelectedRows() const;

    void setModel(QAbstractItemModel *model) override;
    // Draws what the model changed since the last drawing now, rather than
    // at the end of the second.
    void FlushChanges();
    // Model changes wait this long at most before they are drawn.
    static constexpr int ChangeDelayMs = 1000;

signals:
    // The Delete key was pressed on the list.
    void deleteRequested();

protected:
    // Rows have one height and no editors: a change needs only a paint,
    // made with the others at the end of the second.
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void ShowColumnMenu(const QPoint &pos);
    // The model changes: drawing it waits for the end of the second.
    void HoldChanges();
    void ChangeDelayOver();
    void releasePictures();

    // What an area showed when it was last drawn, which stands in for it
    // while changes wait.
    struct Picture
    {
        QPixmap shown;
        bool taking = false;
        // Draws the area as it is now; false when it cannot.
        bool take(QWidget *area);
        // Answers a paint event from the picture; false when it does not
        // cover what is to be drawn.
        bool paint(QWidget *area, QPaintEvent *event) const;
    };

    TProgressDelegate *m_delegate;
    QPointer<QMenu> m_popup;
    QByteArray m_defaultLayout;
    QHash<int, int> m_minimumWidths;
    QTimer *m_changeDelay;
    bool m_holding = false;       // rows and header are drawn from their pictures
    bool m_changed = false;       // the model changed since the rows' picture
    Picture m_rows;
    Picture m_header;
};
