/*
 * Implements the frameless, always-on-top drop window that takes addresses and files dragged onto
 * it and shows the current speed as a skinned picture. A single instance lives in g_target;
 * ShowDropTarget creates and destroys it, and UpdateDropTarget feeds it. The commands run by
 * clicks and by the right-button menu come from the TDropTargetHost stored by SetDropTargetHost.
 * LoadSkin fills three pictures, two masks and an XML layout, which Update uses to draw labels and
 * a bar chart of recent speed samples on a copy of the active picture. Moves by mouse, whether run
 * by the window manager or by hand, end in snapAndStore, which snaps the window to screen edges
 * and saves its position in the options.
 */
#include "ui/forms/droptarget.h"

#include "contract/records.h"
#include "core/options.h"
#include "core/plugins.h"
#include "core/services/skins.h"
#include "core/strings.h"
#include "core/sucker.h"
#include "core/windowservices.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <stdexcept>
#include <vector>

// The built-in pictures are compiled into the static window library; the
// registration must be referenced from here to be linked in.
static void initDropResources()
{
    Q_INIT_RESOURCE(uiimages);
}

namespace {

// This is null whenever no drop target exists; since the window deletes itself on close, the
// QPointer also clears itself then.
QPointer<TfoDropTarget> g_target;
TDropTargetHost g_host;

const QString BuiltInActive = QStringLiteral(":/DROPACTIVE");
const QString BuiltInInactive = QStringLiteral(":/DROPINACTIVE");
const QString BuiltInBars = QStringLiteral(":/DROPBARS");
const QString BuiltInSkin = QStringLiteral(":/DROPSKIN");

// Skin coordinates beyond this are as good as infinite; keeping them small
// keeps every rectangle's arithmetic inside int.
constexpr qint64 MaxCoordinate = 65536;
constexpr int MaxFontSize = 200;
// A move the window manager runs has ended when the window stood still this
// long.
constexpr int MoveEndMs = 400;
constexpr QRgb White = 0xffffff;

int coordinate(const XmlElement *element, const QString &name, int defaultValue)
{
    // Values beyond the limit are clamped, so a Left of 100000 becomes 65536 and one of -100000
    // becomes -65536.
    return int(std::clamp<qint64>(element->intAttribute(name, defaultValue), -MaxCoordinate, MaxCoordinate));
}

QRect elementRect(const XmlElement *element)
{
    // Missing attributes give a rectangle at 0,0 that is 100 wide and 10 high.
    return QRect(coordinate(element, QStringLiteral("Left"), 0), coordinate(element, QStringLiteral("Top"), 0),
                 coordinate(element, QStringLiteral("Width"), 100), coordinate(element, QStringLiteral("Height"), 10));
}

Qt::Alignment alignment(const QString &text)
{
    // Any other text, including empty, aligns left.
    if (text.compare(QLatin1String("Right"), Qt::CaseInsensitive) == 0)
        return Qt::AlignRight;
    if (text.compare(QLatin1String("Center"), Qt::CaseInsensitive) == 0)
        return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

// Stored colours hold blue, green and red from the high byte down.
QColor storedColor(qint64 value)
{
    // For example, 255 gives QColor(255, 0, 0), since the low byte becomes the first argument.
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

QImage builtInPicture(const QString &resource)
{
    initDropResources();
    // RGB32 is the format that all later drawing, raster operations and pixel tests here work on.
    return QImage(resource).convertToFormat(QImage::Format_RGB32);
}

} // namespace

TfoDropTarget::TfoDropTarget(QWidget *parent)
    : TSForm(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_image(new QLabel(this))
    , m_moveEnd(new QTimer(this))
{
    setObjectName(QStringLiteral("foDropTarget"));
    setWindowTitle(tr("Drop"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A target the user drops on never takes the keyboard from their work,
    // and shows its speed hint all the same.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAcceptDrops(true);
    m_image->setObjectName(QStringLiteral("Image1"));
    // Presses on the picture move the window; the hint is the window's.
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetHelpPage(QStringLiteral("Main_DropTarget"));
    // Update reads time only through Clock; here it gives wall-clock milliseconds.
    Clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_moveEnd->setSingleShot(true);
    m_moveEnd->setInterval(MoveEndMs);
    // The timer fires MoveEndMs after the last move of a window-manager move; if no release event
    // arrives, this still ends the move, snaps it and stores the position.
    connect(m_moveEnd, &QTimer::timeout, this, [this] {
        if (!m_systemMove)
            return;
        m_systemMove = false;
        m_moving = false;
        snapAndStore();
    });

    // The skin first: the window is kept on screen at the size of the
    // skin's picture, which may be larger than the built-in one (kept when
    // the skin's does not read).
    ActivePicture = builtInPicture(BuiltInActive);
    LoadSkin(Sucker && Sucker->Skins ? Sucker->Skins->Drop : QString());
    showPicture(ActivePicture);
    const TOptions *options = Sucker ? Sucker->Options.get() : nullptr;
    const QScreen *screen = QGuiApplication::primaryScreen();
    // When there is no primary screen, a fixed rectangle is used to check the stored position.
    const QRect desktop = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    move(CheckedPosition(options ? options->GetInt(optDropLeft) : 0, options ? options->GetInt(optDropTop) : 0,
                         size(), desktop));
    // The stored alpha is clamped to 0..255; with no options, the window starts at 200.
    setAlpha(options ? int(std::clamp<qint64>(options->GetInt(optDropAlpha), 0, 255)) : 200);
}

TfoDropTarget::~TfoDropTarget() = default;

// --- Skin -------------------------------------------------------------------------

bool TfoDropTarget::LoadSkin(const QString &name)
{
    // -1 matches neither 0 nor 1, so the next Update reapplies the mask and picture for whichever
    // state it finds.
    PictureState = -1;
    const QString folder = TSkins::SkinFolder(QStringLiteral("Drop"), name);
    const auto skinFile = [&folder](const char *file) {
        // With no skin folder every lookup is empty, which selects the built-in pictures and
        // layout and no masks.
        return folder.isEmpty() ? QString() : TSkins::FindFile(folder, QLatin1String(file));
    };
    const struct
    {
        const char *file;
        QImage *picture;
        const QString &builtIn;
    } pictures[] = {{"Active.bmp", &ActivePicture, BuiltInActive},
                    {"Inactive.bmp", &InactivePicture, BuiltInInactive},
                    {"Bars.bmp", &BarsPicture, BuiltInBars}};
    // A picture file that exists but does not read stops the load at once; pictures replaced
    // earlier in the loop keep their new contents, and the failed one keeps its old contents.
    for (const auto &picture : pictures) {
        const QString file = skinFile(picture.file);
        if (file.isEmpty())
            *picture.picture = builtInPicture(picture.builtIn);
        else if (!readPicture(file, *picture.picture))
            return false;
    }

    const QString layout = skinFile("Skin.xml");
    if (layout.isEmpty()) {
        initDropResources();
        QFile builtIn(BuiltInSkin);
        if (builtIn.open(QIODevice::ReadOnly))
            Skin.loadFromData(builtIn.readAll());
    } else {
        // The size is checked before parsing, so an oversized layout is reported and never read.
        if (QFileInfo(layout).size() > MaxSkinXmlBytes) {
            skinError(layout, QStringLiteral("larger than %1 bytes").arg(MaxSkinXmlBytes));
            return false;
        }
        // A layout that does not read leaves the one loaded before.
        XmlDocument document;
        if (!document.loadFromFile(layout)) {
            skinError(layout, document.errorString());
            return false;
        }
        Skin.root()->assign(*document.root());
    }

    const struct
    {
        const char *file;
        QImage *mask;
    } masks[] = {{"ActiveMask.bmp", &ActiveMask}, {"InactiveMask.bmp", &InactiveMask}};
    for (const auto &mask : masks) {
        const QString file = skinFile(mask.file);
        // A missing mask file clears the mask, and applyMask then makes the window rectangular
        // again.
        if (file.isEmpty())
            *mask.mask = QImage();
        else if (!readPicture(file, *mask.mask))
            return false;
    }
    return true;
}

bool TfoDropTarget::readPicture(const QString &file, QImage &picture)
{
    QImageReader reader(file);
    const QSize size = reader.size();
    // The size comes from the header before any decoding: an invalid size reports the reader's own
    // error, and a picture that is too large reports its limit.
    if (!size.isValid() || size.isEmpty() || size.width() > MaxPictureSide || size.height() > MaxPictureSide) {
        skinError(file, size.isValid() ? QStringLiteral("picture larger than %1 x %1 pixels").arg(MaxPictureSide)
                                       : reader.errorString());
        return false;
    }
    QImage read;
    if (!reader.read(&read)) {
        skinError(file, reader.errorString());
        return false;
    }
    // Only a successful read changes picture, so the caller's image stays as it was on any
    // failure.
    picture = read.convertToFormat(QImage::Format_RGB32);
    return true;
}

void TfoDropTarget::skinError(const QString &file, const QString &reason)
{
    // Errors are reported only while a controller exists; otherwise the false return is the only
    // sign of failure.
    if (Sucker)
        Sucker->AppException(this, std::runtime_error(
                                       QStringLiteral("Drop skin file %1 unreadable: %2").arg(file, reason).toStdString()));
}

// --- Refresh ----------------------------------------------------------------------

void TfoDropTarget::Update(const QString &speedText, qint32 speed)
{
    // Samples is a sliding window: each call drops the value at the front and puts speed at the
    // back, so 1,2,3 with speed 4 becomes 2,3,4.
    std::move(Samples.begin() + 1, Samples.end(), Samples.begin());
    Samples.back() = speed;
    const qint32 active = Sucker ? Sucker->GetActiveCount() : 0;
    const qint64 now = Clock();

    // The hint is rebuilt at most once per HintMs; the largest and average values cover the whole
    // window of samples.
    if (now - LastHint >= HintMs) {
        qint64 sum = 0;
        for (const qint32 sample : Samples)
            sum += sample;
        const qint64 largest = *std::max_element(Samples.begin(), Samples.end());
        // This is integer division, so a sum of 1005 over 10 samples gives 100.
        const qint64 average = sum / SampleCount;
        const auto format = [](qint64 value) {
            return Sucker ? Sucker->FormatSpeed(value) : QString::number(value);
        };
        setToolTip(Strings::formatText(Strings::HintDrop,
                                       {speedText, format(largest), format(average), QString::number(active)}));
        LastHint = now;
    }

    // A zero speed switches to the inactive picture only after IdleMs have passed without a
    // nonzero sample, and until then the active drawing keeps updating; the inactive picture is
    // set once and not redrawn.
    if (speed == 0 && now - LastActive >= IdleMs) {
        if (PictureState != 0) {
            showPicture(InactivePicture);
            applyMask(InactiveMask);
            PictureState = 0;
        }
        return;
    }
    if (speed != 0)
        LastActive = now;
    // The mask changes only when the state changes, while the active picture below is redrawn on
    // every call.
    if (PictureState != 1) {
        applyMask(ActiveMask);
        PictureState = 1;
    }
    // Drawing goes onto a copy, so ActivePicture stays unmarked for the next call.
    QImage drawing = ActivePicture.convertToFormat(QImage::Format_RGB32);
    drawLabel(drawing, QStringLiteral("SpeedLabel"), SpeedLabel(speedText));
    drawLabel(drawing, QStringLiteral("DownLabel"), QString::number(active));
    drawChart(drawing);
    showPicture(drawing);
}

QString TfoDropTarget::SpeedLabel(const QString &speedText)
{
    // Keeps the text up to the first space, then up to the first comma, so "12,5 KB/s" gives "12".
    QString text = speedText.section(QLatin1Char(' '), 0, 0);
    return text.section(QLatin1Char(','), 0, 0);
}

void TfoDropTarget::drawLabel(QImage &picture, const QString &element, const QString &text) const
{
    const XmlElement *label = Skin.root()->child(element);
    if (!label)
        return;
    // The layout rectangle is cut to the picture, and nothing is drawn when the two do not
    // overlap.
    const QRect rect = elementRect(label) & picture.rect();
    if (rect.isEmpty())
        return;
    QPainter painter(&picture);
    // Without a Font element, the painter's default font and pen are used.
    if (const XmlElement *font = label->child(QStringLiteral("Font"))) {
        QFont face(font->attribute(QStringLiteral("Name"), QStringLiteral("Arial")));
        face.setPointSize(int(std::clamp<qint64>(font->intAttribute(QStringLiteral("Size"), 8), 1, MaxFontSize)));
        painter.setFont(face);
        painter.setPen(storedColor(font->intAttribute(QStringLiteral("Color"), 16777215)));
    }
    painter.drawText(rect, alignment(label->attribute(QStringLiteral("Alignement"))) | Qt::AlignTop | Qt::TextSingleLine,
                     text);
}

void TfoDropTarget::drawChart(QImage &picture) const
{
    const XmlElement *chart = Skin.root()->child(QStringLiteral("Chart"));
    if (!chart || BarsPicture.isNull())
        return;
    const QRect rect = elementRect(chart) & picture.rect();
    if (rect.isEmpty())
        return;
    // The chart shows the newest count samples, where count is the layout's Width clamped to
    // 1..SampleCount; drawImage then scales the count-wide strip into rect.
    const int count = int(std::clamp<qint64>(chart->intAttribute(QStringLiteral("Width"), 100), 1, SampleCount));
    // The pointer skips the older samples, so the strip starts at the oldest of the last count
    // values.
    QImage strip = ChartStrip(BarsPicture, Samples.data() + SampleCount - count, count);
    // AND lets the bars' colours cut into the background; after the white
    // above the bars turned black, OR paints the bars and leaves the rest.
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.drawImage(rect, strip);
    FillWhiteFromTop(strip);
    painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    painter.drawImage(rect, strip);
}

QImage TfoDropTarget::ChartStrip(const QImage &bars, const qint32 *samples, int count)
{
    const QImage source = bars.convertToFormat(QImage::Format_RGB32);
    QImage strip(count, source.height(), QImage::Format_RGB32);
    qint64 peak = 0;
    for (int x = 0; x < count; ++x)
        peak = std::max<qint64>(peak, samples[x]);
    // Each column of the bars picture is one level; for example, with bars 11 pixels wide (levels
    // 10), peak 200 and sample 50, the column is 50*10/200 = 2.
    const qint64 levels = source.width() - 1;
    for (int x = 0; x < count; ++x) {
        const qint64 sample = samples[x];
        // Zero and negative samples, or a peak of zero, use column 0.
        const qint64 level = sample > 0 && peak > 0 ? std::clamp<qint64>(sample * levels / peak, 0, levels) : 0;
        for (int y = 0; y < source.height(); ++y)
            strip.setPixel(x, y, source.pixel(int(level), y));
    }
    return strip;
}

void TfoDropTarget::FillWhiteFromTop(QImage &image)
{
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    // Only the colour bits are compared, so a pixel's alpha byte does not matter.
    const auto white = [&image](int x, int y) { return (image.pixel(x, y) & White) == White; };
    std::vector<QPoint> pending;
    // A fill from each white pixel of the top row blackens the white area connected to it; white
    // enclosed by other colours stays white. The stack of pending points stands in for recursion.
    for (int column = 0; column < image.width() && image.height() > 0; ++column) {
        if (!white(column, 0))
            continue;
        pending.push_back(QPoint(column, 0));
        while (!pending.empty()) {
            const QPoint p = pending.back();
            pending.pop_back();
            // Points off the image, or no longer white, are dropped, which also stops the fill
            // from revisiting pixels it has already blackened.
            if (p.x() < 0 || p.y() < 0 || p.x() >= image.width() || p.y() >= image.height() || !white(p.x(), p.y()))
                continue;
            image.setPixel(p, qRgb(0, 0, 0));
            pending.push_back(QPoint(p.x() + 1, p.y()));
            pending.push_back(QPoint(p.x() - 1, p.y()));
            pending.push_back(QPoint(p.x(), p.y() + 1));
            pending.push_back(QPoint(p.x(), p.y() - 1));
        }
    }
}

void TfoDropTarget::showPicture(const QImage &picture)
{
    m_shown = picture;
    m_image->setPixmap(QPixmap::fromImage(picture));
    m_image->resize(picture.size());
    // A null picture leaves the window's size as it was.
    if (!picture.isNull())
        setFixedSize(picture.size());
}

void TfoDropTarget::applyMask(const QImage &mask)
{
    if (mask.isNull()) {
        clearMask();
        return;
    }
    // White is outside the window, every other colour inside.
    const QImage shape = mask.convertToFormat(QImage::Format_RGB32).createMaskFromColor(qRgb(255, 255, 255),
                                                                                         Qt::MaskOutColor);
    setMask(QBitmap::fromImage(shape));
}

// --- Position and opacity ---------------------------------------------------------

QPoint TfoDropTarget::CheckedPosition(qint64 left, qint64 top, const QSize &size, const QRect &screen)
{
    // A left position off the screen moves the window to 5 pixels in from the right edge; for
    // example, with a 1024-wide screen and a 100-wide window, a left of 2000 becomes 919. A top
    // off the screen becomes the window's own height.
    if (left < 0 || left + size.width() > screen.width())
        left = screen.width() - (size.width() + 5);
    if (top < 0 || top + size.height() > screen.height())
        top = size.height();
    return QPoint(int(left), int(top));
}

QPoint TfoDropTarget::Snapped(const QRect &frame, const QRect &area)
{
    QPoint position = frame.topLeft();
    // right and bottom are the positions where the window touches the far edges; the near edge is
    // tested first, so it wins when both are within MagnetDistance.
    const int right = area.x() + area.width() - frame.width();
    const int bottom = area.y() + area.height() - frame.height();
    if (std::abs(frame.x() - area.x()) <= MagnetDistance)
        position.setX(area.x());
    else if (std::abs(frame.x() - right) <= MagnetDistance)
        position.setX(right);
    if (std::abs(frame.y() - area.y()) <= MagnetDistance)
        position.setY(area.y());
    else if (std::abs(frame.y() - bottom) <= MagnetDistance)
        position.setY(bottom);
    return position;
}

void TfoDropTarget::snapAndStore()
{
    // The window's current screen is used if it has one, else the primary screen; with neither,
    // only the position is stored.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(Snapped(frameGeometry(), screen->availableGeometry()));
    StorePosition();
}

void TfoDropTarget::StorePosition()
{
    if (!Sucker || !Sucker->Options)
        return;
    Sucker->Options->SetInt(optDropTop, y());
    Sucker->Options->SetInt(optDropLeft, x());
}

void TfoDropTarget::setAlpha(int alpha)
{
    // Opacity is alpha over 255, so 200 gives about 0.78.
    m_alpha = std::clamp(alpha, 0, 255);
    setWindowOpacity(m_alpha / 255.0);
}

// --- Input ------------------------------------------------------------------------

bool TfoDropTarget::event(QEvent *event)
{
    // The event may be the one that deletes the window.
    const QPointer<TfoDropTarget> alive(this);
    // m_eventDepth counts the events in progress so ShowDropTarget can defer deletion; it is
    // lowered only if the window still exists afterwards.
    ++m_eventDepth;
    const bool handled = TSForm::event(event);
    if (alive)
        --m_eventDepth;
    return handled;
}

void TfoDropTarget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Up raises opacity by 10 and Down lowers it by 10; a step that would leave 50..255 is
        // ignored, but the current value is saved all the same.
        const int step = event->key() == Qt::Key_Up ? 10 : -10;
        const int alpha = m_alpha + step;
        if (alpha <= 255 && alpha >= 50)
            setAlpha(alpha);
        if (Sucker && Sucker->Options)
            Sucker->Options->SetInt(optDropAlpha, m_alpha);
        event->accept();
        return;
    }
    default:
        // Not the dialog's keys: Escape must not hide the target behind the
        // main window's back.
        QWidget::keyPressEvent(event);
    }
}

void TfoDropTarget::mousePressEvent(QMouseEvent *event)
{
    // The right button opens the host's tray menu at the pointer and starts no move.
    if (event->button() == Qt::RightButton) {
        if (g_host.TrayPopup)
            g_host.TrayPopup->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_moving = false;
    m_pressPos = event->globalPosition().toPoint();
    // The offset from the frame's corner keeps the same point of the window under the pointer
    // while it is moved by hand.
    m_grabOffset = m_pressPos - frameGeometry().topLeft();
}

void TfoDropTarget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || m_systemMove)
        return;
    const QPoint global = event->globalPosition().toPoint();
    if (!m_moving) {
        // Movement shorter than the platform's drag distance keeps the press a click.
        if ((global - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        m_moving = true;
        // The window manager moves the window where there is one; else the
        // window follows the pointer itself.
        if (windowHandle() && windowHandle()->startSystemMove()) {
            // During a system move, mouse moves are ignored and m_pressed is cleared; the move
            // ends at the release or when m_moveEnd fires.
            m_systemMove = true;
            m_pressed = false;
            m_moveEnd->start();
            return;
        }
    }
    // This is the manual move, used when the window manager refuses or there is no window handle.
    move(global - m_grabOffset);
}

void TfoDropTarget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A release after a system move ends it here and stops the timer, so the position is stored
    // once.
    if (m_systemMove) {
        m_systemMove = false;
        m_moveEnd->stop();
        m_moving = false;
        snapAndStore();
        return;
    }
    if (!m_pressed)
        return;
    m_pressed = false;
    if (m_moving) {
        m_moving = false;
        snapAndStore();
        return;
    }
    // Only a press and release without a move counts as a click.
    click(event->modifiers());
}

void TfoDropTarget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The release that ends the double click is no click of its own.
    m_pressed = false;
    runAction(g_host.Restore);
}

void TfoDropTarget::moveEvent(QMoveEvent *event)
{
    TSForm::moveEvent(event);
    // Each move during a system move restarts the timer, so it fires only once the window has
    // stood still for MoveEndMs.
    if (m_systemMove)
        m_moveEnd->start();
}

void TfoDropTarget::click(Qt::KeyboardModifiers modifiers)
{
    // Control takes precedence over Shift, and Shift over Alt; a click with none of them runs
    // nothing.
    if (modifiers & Qt::ControlModifier)
        runAction(g_host.QuickDown);
    else if (modifiers & Qt::ShiftModifier)
        runAction(g_host.NewJob);
    else if (modifiers & Qt::AltModifier)
        runAction(g_host.Options);
}

void TfoDropTarget::runAction(QAction *action)
{
    // After this event: the command may open a modal window or close this one.
    if (action && action->isEnabled())
        QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
}

// --- Drops ------------------------------------------------------------------------

void TfoDropTarget::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that carry URLs or text are accepted, both on entry and while moving.
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TfoDropTarget::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TfoDropTarget::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    dropped(event->mimeData(), event->modifiers());
}

void TfoDropTarget::dropped(const QMimeData *data, Qt::KeyboardModifiers modifiers)
{
    if (!Sucker)
        return;
    QStringList addresses;
    QStringList files;
    int skipped = 0;
    const auto take = [&](QStringList &list, const QString &item) {
        // An item beyond MaxDroppedItems in total, or longer than MaxAddressLength, is counted as
        // skipped and not taken.
        if (addresses.size() + files.size() >= MaxDroppedItems || item.size() > MaxAddressLength)
            ++skipped;
        else
            list.append(item);
    };
    // URLs take precedence, and text is read only when the data has no URLs.
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        for (const QUrl &url : urls) {
            if (url.isLocalFile())
                take(files, url.toLocalFile());
            else if (url.isValid() && !url.isEmpty())
                take(addresses, url.toString(QUrl::FullyEncoded));
        }
    } else if (data->hasText()) {
        // Text from outside: each line is an address.
        const QString text = data->text();
        qsizetype start = 0;
        // Reading stops once MaxDroppedItems addresses are taken; if text remains unread, it adds
        // one skip in total, not one per line.
        while (start < text.size() && addresses.size() < MaxDroppedItems) {
            qsizetype end = text.indexOf(QLatin1Char('\n'), start);
            if (end < 0)
                end = text.size();
            const QString line = QStringView(text).mid(start, end - start).trimmed().toString();
            if (!line.isEmpty())
                take(addresses, line);
            // start moves past the newline; after the last line it lands past the end of the text
            // and the loop stops.
            start = end + 1;
        }
        if (start < text.size())
            ++skipped;
    }
    if (skipped)
        Sucker->Log(QStringLiteral("Drop: %1 dropped items left out (too many or too long)").arg(skipped));
    openFiles(files);
    // Control adds the addresses without the add dialog.
    addAddresses(addresses, !(modifiers & Qt::ControlModifier));
}

void TfoDropTarget::addAddresses(const QStringList &addresses, bool prompt)
{
    if (addresses.isEmpty())
        return;
    {
        // The batch covers only the adding; StartDownloads runs after it has ended.
        TSucker::Batch batch(Sucker);
        // Several addresses share one answer of the add dialog, and its
        // Cancel ends the rest.
        TDownloadOptions shared;
        shared.Count = qint32(addresses.size());
        for (const QString &address : addresses) {
            // Sucker is checked again for each address; if it is gone, the function returns
            // without starting downloads.
            if (!Sucker)
                return;
            if (!prompt) {
                // Without a prompt, every address is added at once with empty options.
                Sucker->AddDownload(address, QString(), nullptr, {}, nullptr);
                continue;
            }
            // A single address gets a dialog of its own without shared options.
            Sucker->AddDownloadPrompt(address, QString(), addresses.size() > 1 ? &shared : nullptr, {});
            if (shared.Cancel)
                break;
        }
    }
    if (Sucker)
        Sucker->StartDownloads();
}

void TfoDropTarget::openFiles(const QStringList &files)
{
    for (const QString &file : files) {
        if (!Sucker)
            return;
        // Files ending in .spf, in any case, open as projects, and every other file goes to the
        // plug-ins.
        if (file.endsWith(QLatin1String(".spf"), Qt::CaseInsensitive)) {
            Sucker->Windows->openProject(file);
            continue;
        }
        // The tool plug-ins' call is not guarded: what one throws stops here.
        try {
            Sucker->Plugins->OpenUrl(file);
        } catch (const std::exception &e) {
            Sucker->AppException(this, e);
        } catch (...) {
            Sucker->AppException(this, std::runtime_error("unknown error while a plug-in opened a dropped file"));
        }
    }
}

// --- The one drop target ----------------------------------------------------------

void ShowDropTarget(bool show)
{
    if (show) {
        // Showing again while a target exists does nothing.
        if (g_target)
            return;
        if (Sucker && Sucker->Skins) {
            // The hook is set on each show and reaches the window only while g_target is set.
            Sucker->Skins->hooks().DropChanged = [](const QString &name) {
                if (g_target)
                    g_target->LoadSkin(name);
            };
        }
        g_target = new TfoDropTarget();
        // WA_ShowWithoutActivating lets the window appear without taking focus.
        g_target->show();
        return;
    }
    if (!g_target)
        return;
    TfoDropTarget *target = g_target;
    // g_target is cleared before hiding and deleting, so calls made meanwhile see no target.
    g_target = nullptr;
    target->StorePosition();
    target->hide();
    // Closing from inside one of its own events (a command of its menu)
    // must let that event finish first.
    if (target->m_eventDepth > 0)
        target->deleteLater();
    else
        delete target;
}

void SaveDropTargetPosition()
{
    if (g_target)
        g_target->StorePosition();
}

void UpdateDropTarget(const QString &speedText, qint32 speed)
{
    if (g_target)
        g_target->Update(speedText, speed);
}

TfoDropTarget *DropTarget()
{
    return g_target;
}

void SetDropTargetHost(const TDropTargetHost &host)
{
    // The host is copied, and the window reads g_host at each click or menu request, so a later
    // call takes effect at once.
    g_host = host;
}
