#pragma once

#include "base/xmldocument.h"
#include "ui/forms/sform.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QTimer;

// The small borderless window that floats above all others: addresses and
// files dropped on it are downloaded or opened, and its skinnable picture
// shows the speed, the number of active downloads and a chart of recent
// speeds, or an idle picture when nothing has arrived for a while. At most
// one exists (DropTarget()); it is never listed among the open windows.
class TfoDropTarget : public TSForm
{
    Q_OBJECT

public:
    explicit TfoDropTarget(QWidget *parent = nullptr);
    ~TfoDropTarget() override;

    // Loads the drop skin of that name from the skins folder; the empty name,
    // and every file the skin lacks, take the built-in look. A file that is
    // there but does not read stops the load, is logged and leaves what was
    // loaded before it. False then.
    bool LoadSkin(const QString &name);
    // One tick of the one-second refresh: the speed as text and as a number.
    void Update(const QString &speedText, qint32 speed);

    // The picture shown now.
    QImage Picture() const { return m_shown; }
    int Alpha() const { return m_alpha; }
    // DropTop and DropLeft := the window's position.
    void StorePosition();

    static constexpr int SampleCount = 200;
    // Skin pictures larger than this are refused as unreadable.
    static constexpr int MaxPictureSide = 1024;
    static constexpr qint64 MaxSkinXmlBytes = 1024 * 1024;
    // One drop takes at most this many addresses and files, each address at
    // most this long.
    static constexpr int MaxDroppedItems = 100;
    static constexpr int MaxAddressLength = 8192;
    // Speed 0 for this long shows the idle picture; the hint is renewed at
    // most this often.
    static constexpr qint64 IdleMs = 6000;
    static constexpr qint64 HintMs = 3000;
    // The window snaps to a screen edge nearer than this.
    static constexpr int MagnetDistance = 10;

    XmlDocument Skin;
    QImage ActivePicture;
    QImage InactivePicture;
    QImage BarsPicture;
    QImage ActiveMask;
    QImage InactiveMask;
    // Speeds of the last ticks, the oldest first.
    std::array<qint32, SampleCount> Samples{};
    // Milliseconds since the epoch; 0 before the first.
    qint64 LastActive = 0;
    qint64 LastHint = 0;
    // -1 unknown, 0 the idle picture, 1 the active one.
    int PictureState = -1;
    // Milliseconds since the epoch; the system clock unless a test sets it.
    std::function<qint64()> Clock;

    // The speed label: the text up to its first blank, then up to its first
    // comma.
    static QString SpeedLabel(const QString &speedText);
    // Where the window opens: a left edge off the screen moves 5 pixels short
    // of its right edge, a top edge off it moves to the window's height.
    static QPoint CheckedPosition(qint64 left, qint64 top, const QSize &size, const QRect &screen);
    // frame moved onto any edge of area it lies within MagnetDistance of.
    static QPoint Snapped(const QRect &frame, const QRect &area);
    // The chart's strip: one column per sample, copied from the bars picture
    // at the sample's level (0 .. width - 1) relative to the largest sample.
    static QImage ChartStrip(const QImage &bars, const qint32 *samples, int count);
    // Every white area of image reached from the top pixel of a column turns
    // black.
    static void FillWhiteFromTop(QImage &image);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend void ShowDropTarget(bool show);

    void showPicture(const QImage &picture);
    void applyMask(const QImage &mask);
    void drawLabel(QImage &picture, const QString &element, const QString &text) const;
    void drawChart(QImage &picture) const;
    void dropped(const QMimeData *data, Qt::KeyboardModifiers modifiers);
    void addAddresses(const QStringList &addresses, bool prompt);
    void openFiles(const QStringList &files);
    void click(Qt::KeyboardModifiers modifiers);
    void runAction(QAction *action);
    void snapAndStore();
    void setAlpha(int alpha);
    bool readPicture(const QString &file, QImage &picture);
    void skinError(const QString &file, const QString &reason);

    QLabel *m_image;
    QImage m_shown;
    int m_alpha = 200;
    // Inside one of the window's own events: closing must wait for it.
    int m_eventDepth = 0;
    // The left button is down; the window moves once the pointer leaves the
    // drag distance.
    bool m_pressed = false;
    bool m_moving = false;
    bool m_systemMove = false;
    QPoint m_pressPos;
    QPoint m_grabOffset;
    // A move the window manager makes ends when no move follows for a while.
    QTimer *m_moveEnd;
};

// With true and no drop target, creates and shows one; with false and one,
// stores its position (while the controller lives) and closes it.
void ShowDropTarget(bool show);
// DropTop and DropLeft := the drop target's position, when it exists.
void SaveDropTargetPosition();
// One tick of the drop target; nothing when there is none.
void UpdateDropTarget(const QString &speedText, qint32 speed);
// The drop target while it exists.
TfoDropTarget *DropTarget();
// What the drop target's clicks run: the main window's quick download, new
// job, Preferences and restore commands, and its tray menu.
struct TDropTargetHost
{
    QPointer<QAction> QuickDown;
    QPointer<QAction> NewJob;
    QPointer<QAction> Options;
    QPointer<QAction> Restore;
    QPointer<QMenu> TrayPopup;
};
void SetDropTargetHost(const TDropTargetHost &host);
