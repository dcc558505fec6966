#pragma once

#include "Platform/UI/View.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace pt {

// A loading highlight: while highlighting, a soft band of light sweeps across the content view
// from left to right, pauses, and sweeps again. The band fades in when highlighting starts.
class LoadingHighlightView : public View
{
    Q_OBJECT

public:
    explicit LoadingHighlightView(QWidget *parent = nullptr);
    ~LoadingHighlightView() override;

    // The view takes the content as a child that fills its bounds.
    QWidget *contentView() const { return m_content; }
    void setContentView(QWidget *content);

    bool isHighlighting() const { return m_timer.isActive(); }
    void setHighlighting(bool highlighting);

    double beginFadeDuration() const { return m_beginFadeSeconds; }
    void setBeginFadeDuration(double seconds) { m_beginFadeSeconds = seconds; }
    double highlightOpacity() const { return m_opacity; }
    void setHighlightOpacity(double opacity) { m_opacity = opacity; }
    // Points per second the band travels.
    double speed() const { return m_speed; }
    void setSpeed(double pointsPerSecond) { m_speed = pointsPerSecond > 0 ? pointsPerSecond : 1; }
    double pauseDuration() const { return m_pauseSeconds; }
    void setPauseDuration(double seconds) { m_pauseSeconds = seconds; }

protected:
    void layoutSubviews() override;

private:
    class Band;
    // Where the band's left edge is now (it may lie outside the bounds) and how strong it is.
    void currentBand(qreal &left, qreal &strength) const;

    QPointer<QWidget> m_content;
    Band *m_band;
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_beginFadeSeconds = 0.3;
    double m_opacity = 0.5;
    double m_speed = 230;
    double m_pauseSeconds = 0.4;
};

} // namespace pt
