/*
 * Builds a play button titled with the play glyph. A button made for a scene also becomes a circle
 * of its frame's width and gets a translucent ring view laid over its title.
 */
#include "Templates/Essentials/View/Guide/PulsetideVideoPlayButton.h"

namespace {
const QString PlayGlyph = QStringLiteral("▶");
}

PulsetideVideoPlayButton::PulsetideVideoPlayButton(QWidget *parent) : pt::Button(PlayGlyph, parent)
{
}

PulsetideVideoPlayButton::PulsetideVideoPlayButton(const QRectF &frame, Origin origin,
                                                   QWidget *parent)
    : pt::Button(PlayGlyph, parent)
{
    setFrame(frame);
    // Origin::Code stops after the frame, with no centred title, no corner radius and no ring, so
    // m_ringView stays null.
    if (origin != Origin::Scene)
        return;
    titleLabel()->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setCornerRadius(frame.width() / 2);
    // The ring keeps its own radius: styling later gives the button a small one of its own.
    m_ringView = new pt::View(this);
    m_ringView->setObjectName(QStringLiteral("ringView"));
    m_ringView->setFrame(QRectF(QPointF(0, 0), frame.size()));
    m_ringView->setCornerRadius(frame.width() / 2);
    m_ringView->setBorderWidth(2);
    QColor ring(Qt::white);
    ring.setAlphaF(0.5f);
    m_ringView->setBorderColor(ring);
    // Taps on the ring pass through to the button beneath it.
    m_ringView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_ringView->raise();
}
