#pragma once

#include <QObject>

namespace pt {

// The keyboard's media keys as remote-control events: play, pause, play/pause, stop, next and
// previous on a press; fast-forward and rewind seek for as long as they are held. Installed
// on the application, it sees the keys whichever widget has the focus; the keys it takes go
// no further.
class MediaKeyFilter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace pt
