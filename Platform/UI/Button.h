#pragma once

#include "Platform/UI/Label.h"
#include "Platform/UI/TextAttributes.h"

#include <QHash>
#include <QImage>
#include <QTimer>

namespace pt {

// A tappable control with a title, colours and images per state (normal, highlighted,
// disabled, selected). A state without its own value uses the normal state's.
class Button : public View
{
    Q_OBJECT

public:
    explicit Button(const QString &title = {}, QWidget *parent = nullptr);

    QString title(ControlState state) const;
    void setTitle(const QString &title, ControlState state = ControlState::Normal);
    QColor titleColor(ControlState state) const;
    void setTitleColor(const QColor &color, ControlState state = ControlState::Normal);
    QImage backgroundImage(ControlState state) const;
    void setBackgroundImage(const QImage &image, ControlState state = ControlState::Normal);
    QColor backgroundColor(ControlState state) const;
    void setBackgroundColor(const QColor &color, ControlState state);
    using View::backgroundColor;
    using View::setBackgroundColor;
    QImage image(ControlState state) const;
    void setImage(const QImage &image, ControlState state = ControlState::Normal);

    // The label that shows the title; styles set its font (and sometimes its colour).
    Label *titleLabel() const { return m_titleLabel; }
    QFont titleFont() const { return m_titleLabel->font(); }
    void setTitleFont(const QFont &font);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    ControlState state() const;
    QString currentTitle() const { return title(state()); }

    bool adjustsImageWhenHighlighted() const { return m_adjustsWhenHighlighted; }
    void setAdjustsImageWhenHighlighted(bool adjusts) { m_adjustsWhenHighlighted = adjusts; }
    bool adjustsImageWhenDisabled() const { return m_adjustsWhenDisabled; }
    void setAdjustsImageWhenDisabled(bool adjusts) { m_adjustsWhenDisabled = adjusts; }

    // A press held this long is a long press (and no tap); 0 turns long presses off.
    void setLongPressInterval(int milliseconds) { m_longPressMs = milliseconds; }

    // Runs a whole tap: pressed, then tapped (what a click does; tests use it too).
    void tap();

Q_SIGNALS:
    void pressed();         // touch down
    void tapped();          // touch up inside
    void releasedOutside(); // touch up outside
    void longPressBegan();
    void longPressEnded();
    void highlightedChanged(bool highlighted); // pressed, dragged out or back in, released

protected:
    void paintEvent(QPaintEvent *event) override;
    void layoutSubviews() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    template <typename T>
    T valueFor(const QHash<ControlState, T> &values, ControlState state) const;
    void setHighlighted(bool highlighted);
    void refresh();

    Label *m_titleLabel;
    QHash<ControlState, QString> m_titles;
    QHash<ControlState, QColor> m_titleColors;
    QHash<ControlState, QImage> m_backgroundImages;
    QHash<ControlState, QColor> m_backgroundColors;
    QHash<ControlState, QImage> m_images;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_adjustsWhenHighlighted = true;
    bool m_adjustsWhenDisabled = true;
    bool m_longPressed = false;
    int m_longPressMs = 0;
    QTimer m_longPressTimer;
};

} // namespace pt
