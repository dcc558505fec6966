#pragma once

#include "Platform/UI/View.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <functional>

namespace pt {

class BarButtonItem;

// One tappable item of a navigation bar (a bar button item's title or image), or the bar's
// back indicator when it has no item.
class NavigationBarButton : public View
{
    Q_OBJECT

public:
    NavigationBarButton(BarButtonItem *item, QWidget *parent);

    BarButtonItem *item() const { return m_item; }
    bool isBackIndicator() const { return !m_item; }
    void setBackIndicator(const QImage &image);
    bool isItemEnabled() const;
    // What a tap does: the item's action, or the back indicator's.
    void activate();
    std::function<void()> onBackTap;

    QSizeF sizeThatFits(const QSizeF &) const override;
    QFont font() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void paintImageOrGlyph(QPainter &painter, const QImage &image, const QString &glyph,
                           const QColor &tint);

    QPointer<BarButtonItem> m_item;
    QImage m_backImage;
    bool m_pressed = false;
};

// The centred title of a navigation bar.
class NavigationBarTitle : public View
{
    Q_OBJECT

public:
    using View::View;

    QString text() const { return m_text; }
    void setText(const QString &text);
    QFont font;
    QColor color;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

} // namespace pt
