#include "Platform/UI/Indicators.h"

#include <QMouseEvent>
#include <QPainter>

namespace pt {

namespace {
constexpr int kSpokes = 12;
}

ActivityIndicator::ActivityIndicator(QWidget *parent) : View(parent)
{
    setAccessibleName(QStringLiteral("activity"));
    setUserInteractionEnabled(false);
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
    setVisible(!m_hidesWhenStopped);
}

void ActivityIndicator::startAnimating()
{
    m_animating = true;
    show();
    m_timer.start();
}

void ActivityIndicator::stopAnimating()
{
    m_animating = false;
    m_timer.stop();
    if (m_hidesWhenStopped)
        hide();
}

void ActivityIndicator::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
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
        spoke.setAlphaF(0.25 + 0.75 * ((i + kSpokes - m_step) % kSpokes) / double(kSpokes));
        painter.setPen(QPen(spoke, radius / 5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.rotate(360.0 / kSpokes);
    }
}

ProgressView::ProgressView(QWidget *parent) : View(parent)
{
    setAccessibleName(QStringLiteral("progress"));
}

void ProgressView::setProgress(float progress)
{
    m_progress = std::clamp(progress, 0.0f, 1.0f);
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
    painter.fillRect(QRectF(0, 0, width() * m_progress, height()), m_progressTint);
}

Switch::Switch(QWidget *parent) : View(parent)
{
    setAccessibleName(QStringLiteral("switch"));
    setCursor(Qt::PointingHandCursor);
    resize(51, 31);
}

void Switch::setOn(bool on, bool)
{
    m_on = on;
    update();
}

void Switch::setOnTintColor(const QColor &color)
{
    m_onTint = color;
    update();
}

void Switch::toggle()
{
    if (!isEnabled())
        return;
    m_on = !m_on;
    update();
    Q_EMIT valueChanged(m_on);
}

void Switch::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
}

void Switch::paintEvent(QPaintEvent *event)
{
    View::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    painter.setPen(QPen(QColor(0xe5, 0xe5, 0xe5), 1));
    painter.setBrush(m_on ? m_onTint : QColor(Qt::white));
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 2;
    const qreal x = m_on ? track.right() - knob - 1 : track.left() + 1;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter.drawEllipse(QRectF(x, track.top() + 1, knob, knob));
}

} // namespace pt
