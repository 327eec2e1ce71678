/*
 * Draws the status speed graph and runs the meter thread that feeds it. TSpeedGraph keeps 110
 * samples in an array that is shifted left each pass. It paints the newest 80 of them into an 80 x
 * 20 image, redrawing the whole image when the scale jumps and otherwise scrolling by one column.
 * TSThreadMeter::run loops on its own thread through Shift, sample, Draw, publish and pause. Every
 * hook call is queued to the thread the meter object lives on, and the meter thread blocks until
 * that call finishes or Stop is called. synchronize, pause and Stop share m_mutex, m_wake and
 * m_stopping, so a Stop wakes whichever wait the thread is in.
 */
#include "core/services/threadmeter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace {

// Gives e's dynamic type as readable text for the log: the demangled name when __cxa_demangle
// reports status 0, otherwise the raw typeid name. The demangled buffer is released with
// std::free, and freeing a null pointer does nothing, so the failure path needs no extra check.
QString typeName(const std::exception &e)
{
    const char *raw = typeid(e).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : raw);
    std::free(demangled);
    return name;
}

} // namespace

TSpeedGraph::TSpeedGraph(const QColor &face, const QColor &highlight)
    : m_bitmap(Width, Height, QImage::Format_RGB32), m_face(face), m_highlight(highlight)
{
    // Fills the new image with the face colour before the first Draw.
    Clear();
}

void TSpeedGraph::Clear()
{
    // The image is rebuilt only when it is null; otherwise the same buffer is refilled.
    if (m_bitmap.isNull())
        m_bitmap = QImage(Width, Height, QImage::Format_RGB32);
    m_bitmap.fill(m_face);
    m_previousScale = 0;
}

void TSpeedGraph::Shift()
{
    // Moves samples 1..109 down to 0..108 and leaves the last slot untouched, so a pass whose
    // sample fails repeats the previous newest value.
    std::copy(m_samples.begin() + 1, m_samples.end(), m_samples.begin());
}

void TSpeedGraph::SetNewest(qint64 speed)
{
    // Keeping samples between 0 and MaxSample keeps ScaleOf's sum and ColumnHeight's product
    // inside 64 bits. A negative speed draws as an empty column.
    m_samples.back() = std::clamp<qint64>(speed, 0, MaxSample);
}

qint64 TSpeedGraph::ScaleOf(const Samples &samples)
{
    const qint64 largest = std::max<qint64>(0, *std::max_element(samples.begin(), samples.end()));
    // A tenth, rounded half to even, in whole numbers.
    qint64 tenth = largest / 10;
    const qint64 rest = largest % 10;
    // Examples: a largest of 125 gives tenth 12 and rest 5; 12 is even, so the scale is 137. A
    // largest of 135 gives 13, which is odd and is raised to 14, so the scale is 149. A largest of
    // 7 gives 0 raised to 1, so the scale is 8. A largest of 0 gives scale 0.
    if (rest > 5 || (rest == 5 && tenth % 2 == 1))
        ++tenth;
    return largest + tenth;
}

int TSpeedGraph::ColumnHeight(qint64 sample, qint64 scale)
{
    // A zero scale, as when all samples are 0, draws no highlight.
    if (scale <= 0 || sample <= 0)
        return 0;
    // Example: sample 50 at scale 110 gives 50 * 20 / 110 = 9 pixels, truncated. Because the scale
    // is at least the largest sample, the result stays at or below 20.
    const qint64 height = std::min(sample, MaxSample) * Height / scale;
    return int(std::clamp<qint64>(height, 0, Height));
}

// Example with previous 100: a scale of 40 redraws because 40 < 60; a scale of 60 scrolls because
// 60 < 40 is false; any rise, such as 101, redraws.
bool TSpeedGraph::NeedsRedraw(qint64 scale, qint64 previousScale)
{
    // 2 * scale < previous, without doubling.
    return scale > previousScale || scale < previousScale - scale;
}

void TSpeedGraph::drawColumn(int x, qint64 sample)
{
    // The height is taken at m_scale, the scale in force now.
    const int height = ColumnHeight(sample, m_scale);
    QPainter painter(&m_bitmap);
    // The face colour fills the top and the highlight fills the bottom, so the whole one-pixel
    // strip is overwritten.
    painter.fillRect(x, 0, 1, Height - height, m_face);
    painter.fillRect(x, Height - height, 1, height, m_highlight);
}

void TSpeedGraph::Draw()
{
    // At this point m_scale still holds the last Draw's scale, so it becomes the previous scale
    // before the new one is computed.
    m_previousScale = m_scale;
    m_scale = ScaleOf(m_samples);
    if (NeedsRedraw(m_scale, m_previousScale)) {
        Clear();
        // Clear zeroes m_previousScale, so it is set back to the new scale. The loop shows sample
        // x + 30 in column x: column 79 shows sample 109, the newest, and column 0 shows sample
        // 30.
        m_previousScale = m_scale;
        // The columns show the newest 80 samples, the newest on the right.
        for (int x = Width - 1; x >= 0; --x)
            drawColumn(x, m_samples[size_t(x + SampleCount - Width)]);
        return;
    }
    // Older columns keep the scale they were drawn with.
    const QImage rest = m_bitmap.copy(1, 0, Width - 1, Height);
    {
        // The image without its leftmost column was copied out above and is drawn back one pixel
        // to the left. This painter is closed before drawColumn opens its own on the same image.
        QPainter painter(&m_bitmap);
        painter.drawImage(0, 0, rest);
    }
    drawColumn(Width - 1, m_samples.back());
}

// ---------------------------------------------------------------------------

struct TSThreadMeter::Call
{
    // Set under m_mutex once the queued step has been handled, whether it ran or was skipped; the
    // waiting predicate reads it.
    bool done = false;
    // True only when step was actually called, even if it threw.
    bool ran = false;
};

TSThreadMeter::TSThreadMeter(QObject *parent)
    : QThread(parent), FaceColor(Qt::lightGray), HighlightColor(Qt::darkBlue)
{
    // The palette is read only when a GUI application exists; otherwise the light grey and dark
    // blue defaults stay.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QPalette palette = QGuiApplication::palette();
        FaceColor = palette.color(QPalette::Button);
        HighlightColor = palette.color(QPalette::Highlight);
    }
}

TSThreadMeter::~TSThreadMeter()
{
    // Stop joins the thread here, so run does not outlive the object.
    Stop();
}

void TSThreadMeter::Stop()
{
    {
        // The flag is set under the mutex so that a waiter between testing its predicate and
        // sleeping cannot miss the notify.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Called on the meter thread itself, waiting for its own end would never return, so the join
    // is skipped.
    if (QThread::currentThread() != this)
        wait();
}

bool TSThreadMeter::synchronize(std::function<void()> step)
{
    // The lambda holds its own share of Call, so the record stays valid after this frame returns
    // early on stop.
    auto call = std::make_shared<Call>();
    // Queued to this object, which lives on the user-interface thread; a
    // call still pending when the meter is freed is dropped with it.
    QMetaObject::invokeMethod(
        this,
        [this, call, step = std::move(step)] {
            // Stop() runs on this thread too, so a stopped meter never gets
            // here half-way through a step.
            if (!stopping() && !QCoreApplication::closingDown()) {
                try {
                    // An exception from a hook is swallowed here, and ran is still set.
                    step();
                } catch (...) {
                }
                call->ran = true;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                call->done = true;
            }
            m_wake.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(m_mutex);
    // The wait ends when the step is done or Stop is called; on stop, the step may still be
    // pending.
    m_wake.wait(lock, [this, &call] { return call->done || stopping(); });
    // False when the step was skipped or had not finished before the stop.
    return call->done && call->ran;
}

void TSThreadMeter::pause(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Sleeps for ms unless Stop is called. Other notifies on m_wake do not end the wait early,
    // because the predicate is checked again.
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping(); });
}

void TSThreadMeter::Log(const QString &text)
{
    synchronize([this, text] {
        if (hooks.Log)
            hooks.Log(text);
    });
}

bool TSThreadMeter::sample(qint64 *speed)
{
    // With no GetSpeed hook, or a skipped step, got stays false, and the graph repeats its last
    // value.
    auto value = std::make_shared<qint64>(0);
    auto got = std::make_shared<bool>(false);
    synchronize([this, value, got] {
        if (hooks.GetSpeed) {
            *value = hooks.GetSpeed();
            *got = true;
        }
    });
    // The step wrote through shared values, so a late step cannot reach
    // this frame; done was set under the lock after it finished.
    std::lock_guard<std::mutex> lock(m_mutex);
    *speed = *value;
    return *got;
}

void TSThreadMeter::publish(const QImage &picture)
{
    // Refresh runs after Publish whether or not Publish is set.
    synchronize([this, picture] {
        if (hooks.Publish)
            hooks.Publish(picture);
        if (hooks.Refresh)
            hooks.Refresh();
    });
}

void TSThreadMeter::run()
{
    try {
        // The graph belongs to the meter thread and lives as long as run does.
        TSpeedGraph graph(FaceColor, HighlightColor);
        // errors counts every failed pass and is never reset, so the loop ends after 1000 failures
        // in total, not only 1000 in a row.
        int errors = 0;
        while (!stopping()) {
            try {
                graph.Shift();
                qint64 speed = 0;
                if (sample(&speed))
                    graph.SetNewest(speed);
                // Checked after sampling so that a Stop arriving during that wait skips drawing
                // and publishing.
                if (stopping())
                    break;
                graph.Draw();
                if (!stopping()) {
                    publish(graph.Bitmap());
                    pause(IntervalMs);
                }
            } catch (const std::exception &e) {
                // Produces a line such as "TMETER std::runtime_error: message".
                Log(QStringLiteral("TMETER ") + typeName(e) + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
                if (++errors >= MaxErrors)
                    break;
                // The image is cleared, and the next pass waits 5000 ms, or less if Stop is
                // called.
                graph.Clear();
                pause(ErrorPauseMs);
            }
        }
    } catch (const std::exception &e) {
        // Catches failures outside the inner try, such as building the graph; the thread then
        // ends.
        Log(QStringLiteral("TMETER ") + typeName(e) + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
    }
}
