/*
 * Builds a progress dialog in code: a spinning-dot animation beside a caption and a bar. Step maps
 * 64-bit counts onto the bar's int range and now and then lets pending events run. The animation
 * timer runs only while the dialog is shown, and a close request hides the dialog instead of
 * closing it.
 */
#include "plugins/explorer/progress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>

namespace SIVANO_EXPLORER_NS {

// Dots turning on a circle while the window is shown.
class TfoProgress::Animation : public QWidget
{
public:
    explicit Animation(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(32, 32);
        // One frame every 100 ms, so the eight dots take 800 ms to go round once.
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_frame = (m_frame + 1) % Dots;
            update();
        });
    }

    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        const QColor colour = palette().color(QPalette::Highlight);
        for (int i = 0; i < Dots; ++i) {
            QColor dot = colour;
            // Alpha steps from 1/8 up to 1 around the circle; as m_frame grows, the brightest dot
            // moves one place each tick.
            dot.setAlphaF(float((i + Dots - m_frame) % Dots + 1) / Dots);
            painter.setBrush(dot);
            painter.setPen(Qt::NoPen);
            // Each dot sits 11 pixels above the centre, and the painter turns 45 degrees after
            // each one.
            painter.drawEllipse(QPointF(0, -11), 3, 3);
            painter.rotate(360.0 / Dots);
        }
    }

private:
    static constexpr int Dots = 8;
    QTimer m_timer;
    int m_frame = 0;
};

TfoProgress::TfoProgress(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("foProgress"));
    setWindowTitle(QStringLiteral("Progress"));
    m_animation = new Animation(this);
    Caption = new QLabel(this);
    Caption->setObjectName(QStringLiteral("Caption"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    auto *texts = new QVBoxLayout;
    texts->addWidget(Caption);
    texts->addWidget(ProgressBar);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_animation, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    setMinimumWidth(320);
}

void TfoProgress::SetCaption(const QString &text)
{
    Caption->setText(text);
    setWindowTitle(text);
}

void TfoProgress::Step(qint64 position, qint64 max)
{
    // The bar counts in int: large byte counts are scaled to per mille.
    if (max <= 0) {
        // An empty range makes the bar show as busy.
        ProgressBar->setRange(0, 0);
    } else if (max <= std::numeric_limits<int>::max()) {
        ProgressBar->setRange(0, int(max));
        ProgressBar->setValue(int(qBound<qint64>(0, position, max)));
    } else {
        ProgressBar->setRange(0, 1000);
        // For example, a max of 5,000,000,000 and a position of 2,500,000,000 give 500 of 1000.
        ProgressBar->setValue(int(qBound<qint64>(0, position, max) * 1000 / max));
    }
    // A random draw, not a counter, picks the steps, so events are handled on about one call in
    // ten.
    if (QRandomGenerator::global()->bounded(10) == 0)
        QCoreApplication::processEvents();
}

void TfoProgress::closeEvent(QCloseEvent *event)
{
    // The close is ignored, so the dialog object stays and is only hidden.
    event->ignore();
    hide();
}

void TfoProgress::showEvent(QShowEvent *event)
{
    m_animation->start();
    QDialog::showEvent(event);
}

void TfoProgress::hideEvent(QHideEvent *event)
{
    m_animation->stop();
    QDialog::hideEvent(event);
}

} // namespace SIVANO_EXPLORER_NS
