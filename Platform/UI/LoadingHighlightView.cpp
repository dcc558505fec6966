/*
 * Draws a soft white band that sweeps across a content widget while highlighting is on. The view
 * owns a Band child that covers its whole rect, stays raised above the content and lets mouse
 * events pass through to it. A QTimer firing every frame only asks the band to repaint. Each
 * repaint asks the owner's currentBand for the band's left edge and strength, derived purely from
 * the time since highlighting started, so no position is stored. Whether the timer is running is
 * itself the highlighting state.
 */
#include "Platform/UI/LoadingHighlightView.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace pt {

namespace {

// About 30 repaints a second.
constexpr int kFrameMilliseconds = 33;
// The band's width as a share of the view's width; it also lengthens each sweep by that much.
constexpr qreal kBandWidthFraction = 0.4;

} // namespace

// The band paints over the content; it never takes a touch.
class LoadingHighlightView::Band : public QWidget
{
public:
    explicit Band(LoadingHighlightView *owner) : QWidget(owner), m_owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        qreal left = 0;
        qreal strength = 0;
        m_owner->currentBand(left, strength);
        // Zero strength means off or pausing between sweeps, so nothing is drawn and the content
        // shows plainly.
        if (strength <= 0)
            return;
        const qreal bandWidth = width() * kBandWidthFraction;
        // The gradient spans only the band; outside it the default pad spread repeats the clear
        // end colours, so filling the whole rect lights only the band.
        QLinearGradient gradient(QPointF(left, 0), QPointF(left + bandWidth, 0));
        QColor light(Qt::white);
        light.setAlphaF(float(std::clamp(strength, 0.0, 1.0)));
        QColor clear(Qt::white);
        clear.setAlphaF(0);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(0.5, light);
        gradient.setColorAt(1, clear);
        QPainter painter(this);
        painter.fillRect(rect(), gradient);
    }

private:
    LoadingHighlightView *m_owner;
};

LoadingHighlightView::LoadingHighlightView(QWidget *parent) : View(parent), m_band(new Band(this))
{
    m_timer.setInterval(kFrameMilliseconds);
    // qOverload picks the no-argument update, since QWidget::update is overloaded.
    connect(&m_timer, &QTimer::timeout, m_band, qOverload<>(&QWidget::update));
}

LoadingHighlightView::~LoadingHighlightView() = default;

void LoadingHighlightView::setContentView(QWidget *content)
{
    if (m_content == content)
        return;
    delete m_content.data();
    m_content = content;
    if (content) {
        content->setParent(this);
        content->show();
        // The newly parented content would otherwise sit above the band and hide it.
        m_band->raise();
    }
    layoutSubviews();
}

void LoadingHighlightView::setHighlighting(bool highlighting)
{
    if (highlighting == isHighlighting())
        return;
    if (highlighting) {
        // Restarting the clock makes the fade-in and the first sweep begin from zero each time
        // highlighting turns on.
        m_clock.start();
        m_timer.start();
    } else {
        m_timer.stop();
    }
    // Repaint now so that turning highlighting off clears the band at once instead of leaving the
    // last frame.
    m_band->update();
}

void LoadingHighlightView::currentBand(qreal &left, qreal &strength) const
{
    strength = 0;
    if (!isHighlighting() || width() <= 0)
        return;
    const double elapsed = m_clock.elapsed() / 1000.0;
    const qreal bandWidth = width() * kBandWidthFraction;
    const double sweepSeconds = (width() + bandWidth) / m_speed;
    // Example with width 200, speed 230 and pause 0.4: band 80, sweep (200+80)/230 ≈ 1.22 s, cycle
    // ≈ 1.62 s; at 2.0 s elapsed the phase is ≈ 0.38 s, so left ≈ -80 + 0.38·230 ≈ 8.
    const double phase = std::fmod(elapsed, sweepSeconds + m_pauseSeconds);
    if (phase > sweepSeconds)
        return; // pausing between sweeps
    // Starting at -bandWidth, the band enters from fully outside the left edge and leaves fully
    // past the right edge.
    left = -bandWidth + phase * m_speed;
    // The fade uses total elapsed time, not the phase, so only the first sweep fades in; at 0.15 s
    // of a 0.3 s fade the strength is half the opacity.
    const double fadeIn = m_beginFadeSeconds > 0 ? std::min(1.0, elapsed / m_beginFadeSeconds) : 1;
    strength = m_opacity * fadeIn;
}

void LoadingHighlightView::layoutSubviews()
{
    if (m_content)
        m_content->setGeometry(rect());
    m_band->setGeometry(rect());
    m_band->raise();
}

} // namespace pt
