#pragma once

#include "Platform/UI/Button.h"

#include <QPointer>

// The round play button laid over the artwork of the guide and unlock screens. Made by a
// screen's scene it draws a translucent white ring inside its bounds; made in plain code it
// has no ring.
class PulsetideVideoPlayButton : public pt::Button
{
    Q_OBJECT

public:
    enum class Origin { Code, Scene };

    explicit PulsetideVideoPlayButton(QWidget *parent = nullptr);
    // A scene's button is made with its frame: it takes a corner radius of half its width
    // and gets its ring.
    PulsetideVideoPlayButton(const QRectF &frame, Origin origin, QWidget *parent = nullptr);

    // The ring, or nullptr for a button made in code.
    pt::View *ringView() const { return m_ringView; }

private:
    QPointer<pt::View> m_ringView;
};
