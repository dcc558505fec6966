#include "Platform/UI/SwipeGestureFilter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace pt {

namespace {

// Far outside any widget, also after Qt has moved it up to the widget's parents.
constexpr qreal kFarAway = -1e6;

} // namespace

SwipeGestureFilter::SwipeGestureFilter(QWidget *area) : QObject(area), m_area(area)
{
    if (qApp)
        qApp->installEventFilter(this);
}

SwipeGestureFilter::~SwipeGestureFilter()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool SwipeGestureFilter::isInArea(const QObject *object) const
{
    const auto *widget = qobject_cast<const QWidget *>(object);
    return widget && m_area && (widget == m_area || m_area->isAncestorOf(widget));
}

bool SwipeGestureFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only what reaches the widgets: the window's own copy of an event comes first and must
    // pass, so that it keeps its record of the pressed button and where the press went.
    if (m_sendingCancel || !watched->isWidgetType() ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
         type != QEvent::MouseButtonRelease))
        return QObject::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        // Qt hands a press that a widget ignores on to its parent; the last one to see it is
        // the one that took it.
        if (mouse->button() == Qt::LeftButton && isInArea(watched)) {
            m_state = State::Tracking;
            m_start = mouse->globalPosition();
            m_receiver = static_cast<QWidget *>(watched);
        }
        return false;
    case QEvent::MouseMove:
        if (m_state == State::Idle || !(mouse->buttons() & Qt::LeftButton))
            return false;
        follow(mouse->globalPosition());
        return m_state == State::Claimed;
    default: // release
        if (m_state == State::Idle || mouse->button() != Qt::LeftButton)
            return false;
        follow(mouse->globalPosition());
        const State state = std::exchange(m_state, State::Idle);
        m_receiver = nullptr;
        if (state != State::Claimed)
            return false;
        if (onSwipe)
            onSwipe(mouse->globalPosition().x() - m_start.x());
        return true;
    }
}

void SwipeGestureFilter::follow(const QPointF &globalPosition)
{
    if (m_state != State::Tracking)
        return;
    const QPointF travel = globalPosition - m_start;
    const qreal sideways = std::abs(travel.x());
    const qreal upOrDown = std::abs(travel.y());
    const int threshold = QApplication::startDragDistance();
    if (sideways >= threshold && sideways > upOrDown) {
        m_state = State::Claimed;
        cancelPress();
    } else if (upOrDown >= threshold) {
        m_state = State::Declined;
    }
}

void SwipeGestureFilter::cancelPress()
{
    QWidget *receiver = m_receiver;
    if (!receiver)
        return;
    const QPointF outside(kFarAway, kFarAway);
    QMouseEvent release(QEvent::MouseButtonRelease, outside, receiver->mapToGlobal(outside),
                        Qt::LeftButton, Qt::NoButton, QApplication::keyboardModifiers());
    m_sendingCancel = true;
    QApplication::sendEvent(receiver, &release);
    m_sendingCancel = false;
}

} // namespace pt
