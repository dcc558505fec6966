#pragma once

#include "Platform/UI/TextAttributes.h"
#include "Platform/UI/View.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <optional>

namespace pt {

class BarButtonItem;
class NavigationItem;

// The bar at the top of a navigation controller: the top screen's title and bar button
// items, and a back indicator while there is a screen to go back to.
class NavigationBar : public View
{
    Q_OBJECT

public:
    enum class BarStyle { Default, Black };
    static constexpr qreal kHeight = 44;

    // The appearance every new bar starts with (set once at start-up by the brand).
    struct Appearance
    {
        QColor tintColor;
        QColor barTintColor;
        TextAttributes titleTextAttributes;
        QImage backIndicatorImage;
        QImage backIndicatorTransitionMaskImage;
    };
    static Appearance &appearance();

    explicit NavigationBar(QWidget *parent = nullptr);

    BarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(BarStyle style);
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent);
    QColor barTintColor() const { return m_barTintColor; }
    void setBarTintColor(const QColor &color);
    // A null image means none (the bar paints its colour).
    QImage backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QImage &image);
    // Unset: the default hairline under the bar; an empty image: no hairline.
    std::optional<QImage> shadowImage() const { return m_shadowImage; }
    void setShadowImage(const std::optional<QImage> &image);
    TextAttributes titleTextAttributes() const { return m_titleTextAttributes; }
    void setTitleTextAttributes(const TextAttributes &attributes);
    QImage backIndicatorImage() const { return m_backIndicatorImage; }
    void setBackIndicatorImage(const QImage &image);
    QImage backIndicatorTransitionMaskImage() const { return m_backIndicatorMaskImage; }
    void setBackIndicatorTransitionMaskImage(const QImage &image)
    {
        m_backIndicatorMaskImage = image;
    }

    // The items of the stack, bottom first; the last one is shown.
    void setItems(const QList<NavigationItem *> &items);
    NavigationItem *topItem() const;
    bool isBackButtonVisible() const;
    QString displayedTitle() const;
    // Where an item stands in the bar (tests and hit checks); empty when not shown.
    QRectF frameForItem(const BarButtonItem *item) const;
    // The widgets of the shown right (left) items, in the bar's left-to-right order.
    QList<QWidget *> rightItemWidgets() const;
    QList<QWidget *> leftItemWidgets() const;
    QWidget *backButton() const { return m_backButton; }

Q_SIGNALS:
    void backRequested();

protected:
    void layoutSubviews() override;
    void paintEvent(QPaintEvent *event) override;
    void tintColorDidChange() override;

private:
    void rebuildItems();
    QWidget *widgetForItem(BarButtonItem *item);
    void refreshTitle();

    BarStyle m_barStyle = BarStyle::Default;
    bool m_translucent = true;
    QColor m_barTintColor;
    QImage m_backgroundImage;
    std::optional<QImage> m_shadowImage;
    TextAttributes m_titleTextAttributes;
    QImage m_backIndicatorImage;
    QImage m_backIndicatorMaskImage;

    QList<QPointer<NavigationItem>> m_items;
    QWidget *m_backButton = nullptr;
    class NavigationBarTitle *m_titleLabel = nullptr;
    QList<QPair<QPointer<BarButtonItem>, QPointer<QWidget>>> m_leftWidgets;
    QList<QPair<QPointer<BarButtonItem>, QPointer<QWidget>>> m_rightWidgets;
};

// The bar at the bottom of a navigation controller; screens put views into it and find
// them again by tag.
class Toolbar : public View
{
    Q_OBJECT

public:
    static constexpr qreal kHeight = 44;
    explicit Toolbar(QWidget *parent = nullptr);

    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_translucent = true;
};

} // namespace pt
