#pragma once

#include "Platform/UI/View.h"

#include <QTimer>

class QVariantAnimation;

namespace pt {

// A spinning indicator of work in progress; hidden while stopped unless told otherwise.
class ActivityIndicator : public View
{
    Q_OBJECT

public:
    explicit ActivityIndicator(QWidget *parent = nullptr);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QSizeF sizeThatFits(const QSizeF &) const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_timer;
    QColor m_color{Qt::gray};
    int m_step = 0;
    bool m_animating = false;
    bool m_hidesWhenStopped = true;
};

// A bar that shows a fraction from 0 to 1.
class ProgressView : public View
{
    Q_OBJECT

public:
    // How long an animated change takes.
    static constexpr int kAnimationMilliseconds = 500;

    explicit ProgressView(QWidget *parent = nullptr);

    // The value last set, also while the bar is still moving towards it.
    float progress() const { return m_progress; }
    // Animated, the bar moves from what it shows now to the new value; otherwise (and in
    // instant-animation mode) it shows the value at once, stopping any movement under way.
    void setProgress(float progress, bool animated = false);
    // What the bar shows at this moment.
    float displayedProgress() const { return m_displayed; }
    bool isAnimating() const;
    void setProgressTintColor(const QColor &color);
    void setTrackTintColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setDisplayedProgress(float progress);

    float m_progress = 0;
    float m_displayed = 0;
    QVariantAnimation *m_animation = nullptr; // made on the first animated change
    QColor m_progressTint{0x00, 0x7a, 0xff};
    QColor m_trackTint{0xb7, 0xb7, 0xb7};
};

// An on/off switch, 51 by 31 points.
class Switch : public View
{
    Q_OBJECT

public:
    explicit Switch(QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    // Setting the value in code does not emit valueChanged; only the member's toggle does.
    void setOn(bool on, bool animated = false);
    void setOnTintColor(const QColor &color);
    // Flips the switch as a tap would.
    void toggle();

    QSizeF sizeThatFits(const QSizeF &) const override { return {51, 31}; }

Q_SIGNALS:
    void valueChanged(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void notifyCheckedChanged();

    bool m_on = false;
    QColor m_onTint{0x4c, 0xd9, 0x64};
};

} // namespace pt
