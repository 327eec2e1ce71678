#pragma once

#include <QColor>
#include <QImage>
#include <QThread>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>

// The status bar's speed graph: the total speed of the last 110 seconds
// and the 80 x 20 picture of the newest 80 of them. Speeds are 64-bit so
// fast links cannot overflow the arithmetic.
class TSpeedGraph
{
public:
    static constexpr int SampleCount = 110;
    static constexpr int Width = 80;
    static constexpr int Height = 20;
    // Samples are kept between 0 and this, so scale and heights never overflow.
    static constexpr qint64 MaxSample = std::numeric_limits<qint64>::max() / 64;

    using Samples = std::array<qint64, SampleCount>;

    TSpeedGraph(const QColor &face, const QColor &highlight);

    // Fills the picture with the face colour and forgets the last scale.
    void Clear();
    // Drops the oldest sample; the newest place keeps its value until set.
    void Shift();
    void SetNewest(qint64 speed);
    // Draws the newest sample: the whole graph when the scale rose or fell
    // below half of the last one, otherwise by scrolling one column.
    void Draw();

    const QImage &Bitmap() const { return m_bitmap; }
    const Samples &Values() const { return m_samples; }
    qint64 Scale() const { return m_scale; }

    // The largest sample (0 when none is positive) plus a tenth of it,
    // rounded half to even.
    static qint64 ScaleOf(const Samples &samples);
    // The height in pixels of a column for a sample at this scale.
    static int ColumnHeight(qint64 sample, qint64 scale);
    static bool NeedsRedraw(qint64 scale, qint64 previousScale);

private:
    void drawColumn(int x, qint64 sample);

    Samples m_samples{};
    QImage m_bitmap;
    QColor m_face;
    QColor m_highlight;
    qint64 m_scale = 0;
    qint64 m_previousScale = 0;
};

// The program's one-second clock. Once a second the thread samples the
// total speed on the user-interface thread, draws the speed graph, hands
// the picture over and runs the controller's tick there. The controller
// sets the hooks before start() and calls Stop() before it frees anything
// a hook reaches.
class TSThreadMeter : public QThread
{
    Q_OBJECT

public:
    // Every hook runs on the user-interface thread while the meter waits;
    // an unset hook is skipped. Exceptions thrown by a hook are ignored.
    struct Hooks
    {
        // The controller's total speed in bytes per second.
        std::function<qint64()> GetSpeed;
        // Copies the picture onto the controller's speed bitmap; unset
        // while the controller has none.
        std::function<void(const QImage &)> Publish;
        // The controller's tick; runs after each publish.
        std::function<void()> Refresh;
        // Writes a detail line to the controller's log.
        std::function<void(const QString &)> Log;
    };

    static constexpr int MaxErrors = 1000;
    static constexpr int ErrorPauseMs = 5000;

    explicit TSThreadMeter(QObject *parent = nullptr);
    ~TSThreadMeter() override;

    Hooks hooks;
    // Time between passes; tests shorten it.
    int IntervalMs = 1000;
    // The graph's colours, taken from the palette on the creating thread.
    QColor FaceColor;
    QColor HighlightColor;

    // Asks the thread to end and waits for it. Safe to call more than once
    // and from inside a hook.
    void Stop();

protected:
    void run() override;

private:
    struct Call;

    // Runs step on the user-interface thread and waits for it; false when
    // the meter was stopped first.
    bool synchronize(std::function<void()> step);
    bool stopping() const { return m_stopping.load(); }
    void pause(int ms);
    void Log(const QString &text);
    bool sample(qint64 *speed);
    void publish(const QImage &picture);

    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
};
