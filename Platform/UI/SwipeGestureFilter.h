#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <functional>

class QMouseEvent;
class QWidget;

namespace pt {

// Claims horizontal drags inside an area for a swipe, wherever in the area they start. Qt
// gives a press to the deepest widget that takes it (a row, a button), and that widget then
// sees the whole drag; a container never hears of it. This filter, installed on the
// application, watches the presses inside the area and, once a drag has gone further
// sideways than the drag distance (and further than up or down), takes the gesture over: the
// widget that took the press receives a release far outside itself, which ends its press and
// highlight without a tap, and sees nothing more of the gesture. A press and release without
// such a drag stays the widget's own tap; a drag that goes up or down first stays its own too.
class SwipeGestureFilter : public QObject
{
    Q_OBJECT

public:
    // Lives as long as the area (it is the area's child).
    explicit SwipeGestureFilter(QWidget *area);
    ~SwipeGestureFilter() override;

    // A claimed drag was released: how far it went sideways (negative to the left).
    std::function<void(qreal dx)> onSwipe;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class State { Idle, Tracking, Claimed, Declined };

    bool isInArea(const QObject *object) const;
    // Decides, from where the pointer is now, whether the drag becomes a swipe.
    void follow(const QPointF &globalPosition);
    void cancelPress();

    QPointer<QWidget> m_area;
    QPointer<QWidget> m_receiver; // the widget that took the press
    QPointF m_start;              // where the press was, in global coordinates
    State m_state = State::Idle;
    bool m_sendingCancel = false;
};

} // namespace pt
