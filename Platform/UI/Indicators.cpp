/*
 * Three painted controls that report their changes to accessibility. ActivityIndicator advances a
 * step every 80 ms, and twelve spokes of rising alpha turn with that step. ProgressView keeps the
 * value last set apart from the value on screen, and a QVariantAnimation created on first use
 * moves the shown value towards the set one. Switch flips when released inside its bounds, redraws
 * its knob, and emits valueChanged only from toggle.
 */
#include "Platform/UI/Indicators.h"

#include "Platform/UI/Accessibility/Accessibility.h"
#include "Platform/UI/Animation.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>
#include <utility>

namespace pt {

namespace {

constexpr int kSpokes = 12;

// The changed state carries only the busy flag, telling assistive tools which state to read again.
void notifyBusyChanged(QObject *indicator)
{
    QAccessible::State changed;
    changed.busy = true;
    Accessibility::notifyStateChanged(indicator, changed);
}

} // namespace

ActivityIndicator::ActivityIndicator(QWidget *parent) : View(parent)
{
    setUserInteractionEnabled(false);
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
    // With the default hidesWhenStopped, a new indicator starts hidden.
    setVisible(!m_hidesWhenStopped);
}

void ActivityIndicator::startAnimating()
{
    // std::exchange gives the old flag, so a repeated start only restarts the timer and does not
    // notify again.
    const bool was = std::exchange(m_animating, true);
    show();
    m_timer.start();
    if (!was)
        notifyBusyChanged(this);
}

void ActivityIndicator::stopAnimating()
{
    const bool was = std::exchange(m_animating, false);
    m_timer.stop();
    if (m_hidesWhenStopped)
        hide();
    if (was)
        notifyBusyChanged(this);
}

void ActivityIndicator::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    // While it spins, visibility is left alone, so turning hiding on hides it only at the next
    // stop.
    if (!m_animating)
        setVisible(!hides);
}

void ActivityIndicator::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ActivityIndicator::paintEvent(QPaintEvent *event)
{
    View::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = std::min(width(), height()) / 2.0;
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < kSpokes; ++i) {
        QColor spoke = m_color;
        // Spoke i's alpha comes from its distance after the step. With the step at 3, spoke 3 gets
        // 0.25 and spoke 2 gets 0.25 + 0.75·11/12 = 0.9375, the brightest.
        spoke.setAlphaF(0.25 + 0.75 * ((i + kSpokes - m_step) % kSpokes) / double(kSpokes));
        painter.setPen(QPen(spoke, radius / 5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        // Twelve turns of 30° bring the painter back to its start.
        painter.rotate(360.0 / kSpokes);
    }
}

ProgressView::ProgressView(QWidget *parent) : View(parent) {}

void ProgressView::setProgress(float progress, bool animated)
{
    // NaN and infinities become 0. The clamp then turns, for example, 1.4 into 1.
    if (!std::isfinite(progress))
        progress = 0;
    const float previous = std::exchange(m_progress, std::clamp(progress, 0.0f, 1.0f));
    // Accessibility hears only of real changes.
    if (previous != m_progress)
        Accessibility::notifyValueChanged(this, double(m_progress));
    // A running animation is stopped so the next one starts from what the bar shows now.
    if (m_animation)
        m_animation->stop();
    if (!animated || Animation::isInstant() || m_displayed == m_progress) {
        setDisplayedProgress(m_progress);
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(kAnimationMilliseconds);
        m_animation->setEasingCurve(QEasingCurve::OutQuad);
        connect(m_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { setDisplayedProgress(value.toFloat()); });
    }
    // Starting from the shown value, not the old set value, keeps the bar from jumping
    // mid-animation.
    m_animation->setStartValue(m_displayed);
    m_animation->setEndValue(m_progress);
    m_animation->start();
}

bool ProgressView::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void ProgressView::setDisplayedProgress(float progress)
{
    if (m_displayed == progress)
        return;
    m_displayed = progress;
    update();
}

void ProgressView::setProgressTintColor(const QColor &color)
{
    m_progressTint = color;
    update();
}

void ProgressView::setTrackTintColor(const QColor &color)
{
    m_trackTint = color;
    update();
}

void ProgressView::paintEvent(QPaintEvent *event)
{
    View::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect(), m_trackTint);
    // For example, a bar 200 wide showing 0.25 fills 50.
    painter.fillRect(QRectF(0, 0, width() * m_displayed, height()), m_progressTint);
}

Switch::Switch(QWidget *parent) : View(parent)
{
    setCursor(Qt::PointingHandCursor);
    resize(51, 31);
}

void Switch::setOn(bool on, bool)
{
    // Accessibility is notified only when the value really changes, and valueChanged is never
    // emitted here.
    if (m_on == on)
        return;
    m_on = on;
    update();
    notifyCheckedChanged();
}

void Switch::notifyCheckedChanged()
{
    QAccessible::State changed;
    changed.checked = true;
    Accessibility::notifyStateChanged(this, changed);
}

void Switch::setOnTintColor(const QColor &color)
{
    m_onTint = color;
    update();
}

void Switch::toggle()
{
    // A disabled switch ignores taps and calls alike.
    if (!isEnabled())
        return;
    m_on = !m_on;
    update();
    notifyCheckedChanged();
    Q_EMIT valueChanged(m_on);
}

void Switch::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the bounds, as after dragging off the switch, does not toggle it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
}

void Switch::paintEvent(QPaintEvent *event)
{
    View::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1-pixel inset keeps the 1-pixel border inside the widget.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    painter.setPen(QPen(QColor(0xe5, 0xe5, 0xe5), 1));
    painter.setBrush(m_on ? m_onTint : QColor(Qt::white));
    painter.drawRoundedRect(track, radius, radius);
    // At the default height of 31, the track is 29 high and the knob 27 across, sitting 1 pixel
    // from the track's left or right edge.
    const qreal knob = track.height() - 2;
    const qreal x = m_on ? track.right() - knob - 1 : track.left() + 1;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter.drawEllipse(QRectF(x, track.top() + 1, knob, knob));
}

} // namespace pt
