/*
 * Draws the assistant's character in two frameless top-most windows of its own: a frame window cut
 * to the drawing and a rounded speech balloon, both made on load and deleted on unload. Animations
 * come from a fixed table of frames with durations. play queues their steps in m_steps, and
 * nextStep shows each one on a single-shot timer until finishAnimation returns to the rest frame
 * and completes the request. Fades and glides run on QVariantAnimation. Speaking starts a talk
 * timer that alternates the rest and talk frames, and a reading timer that hides the balloon and
 * emits balloonHidden.
 */
#include "ui/assistant/qtcharacter.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <functional>

// The frames are compiled into the static window library; the registration
// must be referenced from here to be linked in.
static void initAssistantResources()
{
    // Q_INIT_RESOURCE may not be used inside a namespace, so this wrapper sits at file scope.
    Q_INIT_RESOURCE(assistant);
}

namespace {

// Size of the character window and of every frame rendered from the SVG resources.
const QSize FrameSize(180, 140);
constexpr int BalloonMaxTextWidth = 260;
constexpr int BalloonPadding = 10;
constexpr int BalloonRadius = 10;
// TalkFrameMs is how often the mouth frame changes while the balloon shows; IdleEveryMs is how
// often idleTick checks for a blink.
constexpr int TalkFrameMs = 180;
constexpr int IdleEveryMs = 7000;

// Name is matched exactly by play; each step pairs a frame's resource name with the milliseconds
// it shows.
struct Animation
{
    const char *Name;
    QList<std::pair<const char *, int>> Steps;
};

// Each animation is a run of frames with the time each one shows; the
// character goes back to rest after the last.
const QList<Animation> &animations()
{
    // Built once, on the first call.
    static const QList<Animation> table = {
        {"Greet", {{"wave1", 220}, {"wave2", 220}, {"wave1", 220}, {"wave2", 220}, {"wave1", 220}}},
        {"Wave", {{"wave1", 200}, {"wave2", 200}, {"wave1", 200}, {"wave2", 200}}},
        {"Explain", {{"pointright", 500}, {"talk", 300}, {"pointright", 700}}},
        {"GestureLeft", {{"pointleft", 1200}}},
        {"GestureRight", {{"pointright", 1200}}},
        {"Think", {{"think", 1600}}},
        {"Congratulate", {{"happy", 350}, {"rest", 150}, {"happy", 700}}},
        {"Blink", {{"blink", 150}}},
        {"RestPose", {{"rest", 100}}},
    };
    return table;
}

} // namespace

// The character's frame, cut to its outline.
class QtCharacter::CharacterWindow : public QWidget
{
public:
    // A tool window gets no taskbar entry, and WA_ShowWithoutActivating keeps the keyboard focus
    // in the program's own window when the character appears.
    CharacterWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    {
        setObjectName(QStringLiteral("AgentCharacter"));
        setWindowTitle(QStringLiteral("Mentorix"));
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFixedSize(FrameSize);
    }

    void setPixmap(const QPixmap &pixmap)
    {
        m_pixmap = pixmap;
        // Without a compositor translucency shows black: the mask keeps
        // only the drawing.
        // Clicks where nothing is drawn go to the window underneath. The
        // mask is in device pixels; the window counts in its own.
        if (!pixmap.isNull()) {
            // At a device pixel ratio of 2, a 180x140 frame is a 360x280 pixmap, so its mask is
            // scaled down to the window's 180x140. A null pixmap (a missing frame) leaves the
            // previous mask in place.
            QBitmap mask = pixmap.mask();
            if (mask.size() != size())
                mask = QBitmap::fromPixmap(QPixmap(mask).scaled(size()));
            setMask(mask);
        }
        update();
    }

    // Set by QtCharacter::load; while they are empty the events are ignored.
    std::function<void(const QPoint &)> onMenu;
    std::function<void()> onMoved;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_pixmap);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // The global position is handed on so that the command menu opens at the cursor.
        if (onMenu)
            onMenu(event->globalPos());
    }
    void moveEvent(QMoveEvent *event) override
    {
        // Fires on every step of a glide too, so the balloon follows the character.
        QWidget::moveEvent(event);
        if (onMoved)
            onMoved();
    }

private:
    QPixmap m_pixmap;
};

// The speech balloon: the text in the hint colours in a rounded shape.
class QtCharacter::BalloonWindow : public QWidget
{
public:
    // The ToolTip flag shows the balloon as a pop-up that takes no focus.
    BalloonWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::ToolTip)
    {
        setObjectName(QStringLiteral("AgentBalloon"));
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

    void setText(const QString &text)
    {
        m_text = text;
        const QFontMetrics metrics(font());
        // The text is wrapped to at most BalloonMaxTextWidth, with practically no height limit,
        // and the window is that box plus padding on every side: text measuring 200x40 gives a
        // 220x60 balloon.
        const QRect bounds = metrics.boundingRect(QRect(0, 0, BalloonMaxTextWidth, 100000),
                                                  Qt::TextWordWrap, m_text);
        resize(bounds.width() + 2 * BalloonPadding, bounds.height() + 2 * BalloonPadding);
        QPainterPath path;
        // The mask keeps only the rounded shape, so the corners outside it neither show nor take
        // clicks.
        path.addRoundedRect(QRectF(rect()), BalloonRadius, BalloonRadius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
        update();
    }
    QString text() const { return m_text; }

    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QPalette tips = QToolTip::palette();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(tips.color(QPalette::ToolTipBase));
        painter.setPen(QPen(tips.color(QPalette::ToolTipText), 1));
        // The half-pixel inset puts the 1-pixel antialiased outline inside the mask instead of
        // cutting it in half at the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), BalloonRadius, BalloonRadius);
        painter.drawText(rect().adjusted(BalloonPadding, BalloonPadding, -BalloonPadding, -BalloonPadding),
                         Qt::TextWordWrap, m_text);
    }
    // Any press on the balloon counts; load wires it to hide the balloon with notification.
    void mousePressEvent(QMouseEvent *) override
    {
        if (onClick)
            onClick();
    }

private:
    QString m_text;
};

QtCharacter::QtCharacter(QObject *parent)
    : AgentCharacter(parent)
    , m_restFrame(QStringLiteral("rest"))
{
    initAssistantResources();
    m_stepTimer = new QTimer(this);
    // Single-shot because nextStep restarts the timer with each step's own duration.
    m_stepTimer->setSingleShot(true);
    connect(m_stepTimer, &QTimer::timeout, this, &QtCharacter::nextStep);
    m_readingTimer = new QTimer(this);
    m_readingTimer->setSingleShot(true);
    // When the reading time runs out, the balloon is hidden as if it had been clicked, so
    // balloonHidden is emitted.
    connect(m_readingTimer, &QTimer::timeout, this, [this] { hideBalloon(true); });
    m_talkTimer = new QTimer(this);
    m_talkTimer->setInterval(TalkFrameMs);
    // Every 180 ms the rest frame alternates between rest and talk, but only while no animation
    // steps run. It is not drawn during a glide, so the walk frame stays until the glide ends.
    connect(m_talkTimer, &QTimer::timeout, this, [this] {
        if (m_steps.isEmpty())
            m_restFrame = m_restFrame == QLatin1String("talk") ? QStringLiteral("rest") : QStringLiteral("talk");
        if (m_steps.isEmpty() && !(m_move && m_move->state() == QAbstractAnimation::Running))
            setFrame(m_restFrame);
    });
    m_idleTimer = new QTimer(this);
    m_idleTimer->setInterval(IdleEveryMs);
    connect(m_idleTimer, &QTimer::timeout, this, &QtCharacter::idleTick);
}

// Pending play and fade requests are completed so that their waiters are released. The windows
// have no parent and are deleted here by hand.
QtCharacter::~QtCharacter()
{
    if (m_playing)
        m_playing->complete();
    if (m_fading)
        m_fading->complete();
    delete m_balloon.data();
    delete m_window.data();
}

QStringList QtCharacter::animationNames()
{
    QStringList names;
    for (const Animation &animation : animations())
        names.append(QString::fromLatin1(animation.Name));
    return names;
}

// The windows are made on the first load only. A later load with another name reuses them, renames
// the character and resets it to rest. Clearing m_placed lets the next show put a new window at
// its home spot. Only an empty name fails.
bool QtCharacter::load(const QString &name)
{
    if (name.isEmpty())
        return false;
    if (!m_window) {
        m_window = new CharacterWindow();
        m_window->onMenu = [this](const QPoint &at) { showMenu(at); };
        m_window->onMoved = [this] { placeBalloon(); };
        m_balloon = new BalloonWindow();
        m_balloon->onClick = [this] { hideBalloon(true); };
        m_placed = false;
    }
    m_name = name;
    m_restFrame = QStringLiteral("rest");
    setFrame(m_restFrame);
    m_idleTimer->start();
    return true;
}

void QtCharacter::unload(const QString &name)
{
    // Only the loaded name unloads; an empty or different name does nothing.
    if (name != m_name || m_name.isEmpty())
        return;
    m_name.clear();
    m_idleTimer->stop();
    m_talkTimer->stop();
    m_readingTimer->stop();
    m_stepTimer->stop();
    // QAbstractAnimation::stop does not emit finished, so the fade's pending request is completed
    // below by hand. After the deletes, the QPointer members read null and later calls find no
    // window.
    if (m_move)
        m_move->stop();
    if (m_fade)
        m_fade->stop();
    finishAnimation();
    if (m_fading)
        std::exchange(m_fading, nullptr)->complete();
    m_commands.clear();
    delete m_balloon.data();
    delete m_window.data();
}

bool QtCharacter::hasCharacter(const QString &name) const
{
    // The window is checked too, because it may have been destroyed while the name is still set.
    return !m_name.isEmpty() && name == m_name && m_window;
}

QWidget *QtCharacter::characterWindow() const
{
    return m_window;
}

QWidget *QtCharacter::balloonWindow() const
{
    return m_balloon;
}

QString QtCharacter::balloonText() const
{
    return m_balloon && m_balloon->isVisible() ? m_balloon->text() : QString();
}

QPixmap QtCharacter::frame(const QString &name)
{
    // Frames are cached by name. The first request renders ":/assistant/<name>.svg" at FrameSize
    // for the window's pixel ratio, or 1.0 without a window. A missing resource gives a null
    // pixmap, and that is cached as well.
    auto found = m_frames.constFind(name);
    if (found != m_frames.constEnd())
        return *found;
    const qreal ratio = m_window ? m_window->devicePixelRatioF() : 1.0;
    QPixmap pixmap = QIcon(QStringLiteral(":/assistant/%1.svg").arg(name)).pixmap(FrameSize, ratio);
    m_frames.insert(name, pixmap);
    return pixmap;
}

void QtCharacter::setFrame(const QString &name)
{
    if (m_window)
        m_window->setPixmap(frame(name));
}

void QtCharacter::placeAtHome()
{
    // Acts only before the first placement; moveTo also sets m_placed, so a character a script has
    // placed is not sent back home.
    if (m_placed || !m_window)
        return;
    m_placed = true;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // For an available area of 1920x1040 at the origin, right is 1919 and bottom 1039, which puts
    // the window at (1699, 859).
    m_window->move(area.right() - FrameSize.width() - 40, area.bottom() - FrameSize.height() - 40);
}

AgentRequestPtr QtCharacter::show(bool fast)
{
    auto request = std::make_shared<AgentRequest>();
    if (!m_window) {
        request->complete();
        return request;
    }
    placeAtHome();
    // A fast show, or one of a window already visible, goes to full opacity at once and is
    // complete on return. Otherwise the window starts transparent and the request completes when
    // the FadeMs fade-in ends.
    if (fast || m_window->isVisible()) {
        m_window->setWindowOpacity(1.0);
        m_window->show();
        request->complete();
        return request;
    }
    m_window->setWindowOpacity(0.0);
    m_window->show();
    fade(0.0, 1.0, request, false);
    return request;
}

AgentRequestPtr QtCharacter::hide(bool fast)
{
    auto request = std::make_shared<AgentRequest>();
    // The balloon always goes first, emitting balloonHidden if it was showing. The request
    // completes at once when there is no visible window or fast is set; otherwise it completes
    // when the fade-out ends.
    hideBalloon(true);
    if (!m_window || !m_window->isVisible()) {
        request->complete();
        return request;
    }
    if (fast) {
        m_window->hide();
        request->complete();
        return request;
    }
    fade(1.0, 0.0, request, true);
    return request;
}

void QtCharacter::fade(double from, double to, const AgentRequestPtr &request, bool hideAfter)
{
    // Only one fade runs at a time. The old animation is deleted, and its request is completed
    // here because stop emits no finished.
    if (m_fade) {
        m_fade->stop();
        delete m_fade;
    }
    if (m_fading)
        std::exchange(m_fading, nullptr)->complete();
    m_fading = request;
    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(from);
    m_fade->setEndValue(to);
    m_fade->setDuration(FadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_window)
            m_window->setWindowOpacity(value.toDouble());
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this, hideAfter] {
        // The opacity is reset after hiding so that a later fast show is not invisible.
        if (m_window && hideAfter) {
            m_window->hide();
            m_window->setWindowOpacity(1.0);
        }
        if (m_fading)
            std::exchange(m_fading, nullptr)->complete();
    });
    m_fade->start();
}

AgentRequestPtr QtCharacter::play(const QString &animation)
{
    auto request = std::make_shared<AgentRequest>();
    const auto &table = animations();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const Animation &a) { return animation == QLatin1String(a.Name); });
    // An unknown name, or no window, gives a request that is already complete.
    if (!m_window || found == table.end()) {
        request->complete();
        return request;
    }
    // A new animation cuts the one running short.
    m_stepTimer->stop();
    // Completes the request of an animation cut short before m_playing is replaced, so its waiter
    // is released.
    finishAnimation();
    for (const auto &[name, ms] : found->Steps)
        m_steps.append({QString::fromLatin1(name), ms});
    m_stepIndex = 0;
    m_playing = request;
    // Shows the first frame at once. For "Blink": blink for 150 ms, then nextStep finds index 1 ≥
    // size 1, and finishAnimation restores the rest frame and completes the request.
    nextStep();
    return request;
}

void QtCharacter::nextStep()
{
    if (m_stepIndex >= m_steps.size()) {
        finishAnimation();
        return;
    }
    // Copied before the step list can change, since setFrame repaints.
    const Step step = m_steps.at(m_stepIndex++);
    setFrame(step.Frame);
    m_stepTimer->start(step.Ms);
}

void QtCharacter::finishAnimation()
{
    // Also ends the idle blink; then m_playing is null and no request is completed.
    m_steps.clear();
    m_stepIndex = 0;
    setFrame(m_restFrame);
    if (m_playing)
        std::exchange(m_playing, nullptr)->complete();
}

void QtCharacter::idleTick()
{
    const bool busy = !m_steps.isEmpty() || m_talkTimer->isActive()
                      || (m_move && m_move->state() == QAbstractAnimation::Running);
    // A blink needs idle mode on, a visible window and nothing else running (no steps, no talking,
    // no glide). It is queued as steps without a request.
    if (!m_idle || busy || !m_window || !m_window->isVisible())
        return;
    m_steps = {{QStringLiteral("blink"), 150}};
    m_stepIndex = 0;
    nextStep();
}

void QtCharacter::speak(const QString &text)
{
    if (!m_balloon)
        return;
    QString shown = text;
    // For example, a 2500-character text is cut to its first 2000 characters, and one more
    // character is appended.
    if (shown.size() > MaxSpeechLength)
        shown = shown.left(MaxSpeechLength) + QChar(0x2026);
    // A new speech takes over the balloon: only the last one reports.
    m_balloon->setText(shown);
    // The balloon is placed before it shows so it appears in the right spot, and raised because
    // both windows are top-most.
    placeBalloon();
    m_balloon->show();
    m_balloon->raise();
    m_talkTimer->start();
    // The reading time is 1500 + 55 ms per character, capped at 20000: 100 characters give 7000
    // ms, and any text of 337 characters or more gets the cap.
    m_readingTimer->start(std::min<qint64>(ReadingMaxMs, ReadingBaseMs + qint64(shown.size()) * ReadingPerCharMs));
}

void QtCharacter::dismissBalloon()
{
    hideBalloon(true);
}

void QtCharacter::hideBalloon(bool notify)
{
    // The timers stop and the rest frame returns even when no balloon shows; balloonHidden is
    // emitted only when notify is set and a visible balloon was hidden.
    m_readingTimer->stop();
    m_talkTimer->stop();
    m_restFrame = QStringLiteral("rest");
    if (m_steps.isEmpty())
        setFrame(m_restFrame);
    if (!m_balloon || !m_balloon->isVisible())
        return;
    m_balloon->hide();
    if (notify)
        emit balloonHidden();
}

void QtCharacter::placeBalloon()
{
    if (!m_balloon || !m_window)
        return;
    const QRect character = m_window->frameGeometry();
    const QScreen *screen = QGuiApplication::screenAt(character.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Above the character when there is room, else below; kept on screen.
    int x = character.center().x() - m_balloon->width() / 2;
    // A balloon 60 high over a character whose top is at 859 goes to y = 795. If that would pass
    // the area's top, it goes 4 pixels below the character instead.
    int y = character.top() - m_balloon->height() - 4;
    if (y < area.top())
        y = character.bottom() + 4;
    // std::max keeps the upper bound at least the lower one when the balloon is wider or taller
    // than the area, so std::clamp stays valid.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() - m_balloon->width()));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - m_balloon->height()));
    m_balloon->move(x, y);
}

void QtCharacter::moveTo(int x, int y, int speed)
{
    if (!m_window)
        return;
    // A script's move counts as placement, so a later first show does not send the character home.
    m_placed = true;
    if (m_move)
        m_move->stop();
    const QPoint target(x, y);
    // speed is the glide's duration in ms, capped at MaxMoveMs; zero, a negative value or a hidden
    // window makes it jump.
    if (speed <= 0 || !m_window->isVisible()) {
        m_window->move(target);
        return;
    }
    // The glide animation is made once and reused; when it finishes, it goes back to the rest
    // frame unless animation steps are running.
    if (!m_move) {
        m_move = new QVariantAnimation(this);
        connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            if (m_window)
                m_window->move(value.toPoint());
        });
        connect(m_move, &QVariantAnimation::finished, this, [this] {
            if (m_steps.isEmpty())
                setFrame(m_restFrame);
        });
    }
    m_move->setStartValue(m_window->pos());
    m_move->setEndValue(target);
    m_move->setDuration(std::min(speed, MaxMoveMs));
    if (m_steps.isEmpty())
        setFrame(QStringLiteral("walk"));
    m_move->start();
}

QRect QtCharacter::geometry() const
{
    return m_window ? m_window->frameGeometry() : QRect();
}

void QtCharacter::removeAllCommands()
{
    m_commands.clear();
}

void QtCharacter::addCommand(const QString &name, const QString &caption, const QString &, bool enabled,
                             bool visible)
{
    // The voice is ignored. A command that has the same name as an existing one replaces it and
    // moves to the end of the menu.
    removeCommand(name);
    m_commands.append({name, caption, enabled, visible});
}

void QtCharacter::removeCommand(const QString &name)
{
    m_commands.removeIf([&](const Command &c) { return c.Name == name; });
}

void QtCharacter::chooseCommand(const QString &name)
{
    // Only an enabled command with that name emits commandChosen; unknown or disabled names are
    // ignored.
    for (const Command &command : std::as_const(m_commands)) {
        if (command.Name == name && command.Enabled) {
            emit commandChosen(name);
            return;
        }
    }
}

void QtCharacter::showMenu(const QPoint &at)
{
    QMenu menu;
    menu.setObjectName(QStringLiteral("AgentCommands"));
    if (!m_commandsVoice.isEmpty())
        menu.addSection(m_commandsVoice);
    // Visible commands are listed in the order they were added, disabled ones greyed out. An empty
    // caption falls back to the name, which each action carries as its data.
    for (const Command &command : std::as_const(m_commands)) {
        if (!command.Visible)
            continue;
        QAction *action = menu.addAction(command.Caption.isEmpty() ? command.Name : command.Caption);
        action->setEnabled(command.Enabled);
        action->setData(command.Name);
    }
    const QPointer<QtCharacter> self(this);
    QAction *chosen = menu.exec(at);
    // The menu's own loop lets the program run: the character may be gone.
    if (chosen && self && m_window)
        chooseCommand(chosen->data().toString());
}
