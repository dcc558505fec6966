/*
 * Lays out and paints a top navigation bar for a stack of navigation items. The bar holds the
 * stack as QPointers and listens only to the top item's changed signal; each change rebuilds the
 * widgets for the top item's left and right bar button items, refreshes the title and lays out
 * again. layoutSubviews places the back button and left items inward from the left margin and the
 * right items inward from the right margin, then centres the title in whatever room is left.
 * Painting uses a background image, tint colour or style default, plus an optional hairline.
 * Toolbar only paints a default fill when it has no background colour.
 */
#include "Platform/UI/NavigationBar.h"

#include "Platform/UI/AppearanceCompletion.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationBarItems.h"
#include "Platform/UI/NavigationItem.h"

#include <QPainter>

namespace pt {

namespace {

constexpr qreal kEdgeMargin = 8;
constexpr qreal kItemSpacing = 8;

// Used whenever the title attributes carry no font of their own.
QFont defaultTitleFont()
{
    QFont font;
    font.setPixelSize(17);
    font.setBold(true);
    return font;
}

} // namespace

// One instance is shared by all bars; the constructor copies its values, so later changes reach
// only bars created afterwards.
NavigationBar::Appearance &NavigationBar::appearance()
{
    static Appearance appearance;
    completeAppearance();
    return appearance;
}

NavigationBar::NavigationBar(QWidget *parent) : View(parent)
{
    const Appearance &defaults = appearance();
    if (defaults.tintColor.isValid())
        setTintColor(defaults.tintColor);
    m_barTintColor = defaults.barTintColor;
    m_titleTextAttributes = defaults.titleTextAttributes;
    m_backIndicatorImage = defaults.backIndicatorImage;
    m_backIndicatorMaskImage = defaults.backIndicatorTransitionMaskImage;

    m_titleLabel = new NavigationBarTitle(this);
    m_titleLabel->setUserInteractionEnabled(false);
    // A button without an item is the back indicator; its tap emits backRequested, and
    // layoutSubviews decides when it shows.
    auto *back = new NavigationBarButton(nullptr, this);
    back->setBackIndicator(m_backIndicatorImage);
    back->onBackTap = [this] { Q_EMIT backRequested(); };
    back->hide();
    m_backButton = back;
    // Gives the label its font and colour even before any items are set.
    refreshTitle();
}

void NavigationBar::setBarStyle(BarStyle style)
{
    m_barStyle = style;
    refreshTitle();
    update();
}

void NavigationBar::setTranslucent(bool translucent)
{
    m_translucent = translucent;
    // The content below starts at the bar's bottom only when the bar is opaque.
    if (auto *container = qobject_cast<View *>(parentWidget()))
        container->layoutIfNeeded();
    update();
}

void NavigationBar::setBarTintColor(const QColor &color)
{
    m_barTintColor = color;
    update();
}

void NavigationBar::setBackgroundImage(const QImage &image)
{
    m_backgroundImage = image;
    update();
}

void NavigationBar::setShadowImage(const std::optional<QImage> &image)
{
    m_shadowImage = image;
    update();
}

void NavigationBar::setTitleTextAttributes(const TextAttributes &attributes)
{
    m_titleTextAttributes = attributes;
    refreshTitle();
}

void NavigationBar::setBackIndicatorImage(const QImage &image)
{
    m_backIndicatorImage = image;
    // The cast holds because the constructor always creates the back button as a
    // NavigationBarButton; layout follows because its width depends on the image.
    static_cast<NavigationBarButton *>(m_backButton)->setBackIndicator(image);
    layoutSubviews();
    m_backButton->update();
}

void NavigationBar::tintColorDidChange()
{
    // Repaints every child, so buttons that read the tint at paint time pick up the new one.
    const auto buttons = findChildren<QWidget *>();
    for (QWidget *button : buttons)
        button->update();
}

void NavigationBar::setItems(const QList<NavigationItem *> &items)
{
    // Disconnects from every old item, not only the old top; entries whose item was destroyed are
    // skipped.
    for (const auto &item : std::as_const(m_items)) {
        if (item)
            disconnect(item, nullptr, this, nullptr);
    }
    m_items.clear();
    for (NavigationItem *item : items)
        m_items.append(item);
    // Only the top item is watched, so changes to lower items do not rebuild the bar.
    if (NavigationItem *top = topItem())
        connect(top, &NavigationItem::changed, this, &NavigationBar::rebuildItems);
    rebuildItems();
}

NavigationItem *NavigationBar::topItem() const
{
    // Scanning from the end skips destroyed items: with the stack [A, destroyed], A is the top.
    for (auto it = m_items.crbegin(); it != m_items.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

bool NavigationBar::isBackButtonVisible() const
{
    const NavigationItem *top = topItem();
    // The size counts destroyed entries too; left items on the top item take the back button's
    // place.
    return m_items.size() > 1 && top && !top->hidesBackButton() &&
           top->leftBarButtonItems().isEmpty();
}

QString NavigationBar::displayedTitle() const
{
    return m_titleLabel->text();
}

QRectF NavigationBar::frameForItem(const BarButtonItem *item) const
{
    // Spaces have no widget and items of a non-top screen are not listed, so both give an empty
    // rect.
    for (const auto *list : {&m_leftWidgets, &m_rightWidgets}) {
        for (const auto &entry : *list) {
            if (entry.first == item && entry.second)
                return QRectF(entry.second->geometry());
        }
    }
    return {};
}

// Sorted by current x, so the order follows the last layout; right items are laid out right to
// left, which this reverses.
static QList<QWidget *>
sortedByX(const QList<QPair<QPointer<BarButtonItem>, QPointer<QWidget>>> &entries)
{
    QList<QWidget *> widgets;
    for (const auto &entry : entries) {
        if (entry.second)
            widgets.append(entry.second);
    }
    std::sort(widgets.begin(), widgets.end(),
              [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
    return widgets;
}

QList<QWidget *> NavigationBar::rightItemWidgets() const
{
    return sortedByX(m_rightWidgets);
}

QList<QWidget *> NavigationBar::leftItemWidgets() const
{
    return sortedByX(m_leftWidgets);
}

QWidget *NavigationBar::widgetForItem(BarButtonItem *item)
{
    // Spaces get no widget but keep an entry so layout can read their widths.
    switch (item->kind()) {
    case BarButtonItem::Kind::FixedSpace:
    case BarButtonItem::Kind::FlexibleSpace:
        return nullptr;
    case BarButtonItem::Kind::CustomView:
        if (QWidget *custom = item->customView()) {
            custom->setParent(this);
            custom->show();
            return custom;
        }
        return nullptr;
    case BarButtonItem::Kind::Plain:
        break;
    }
    // Plain items, and only they, reach this point and get a fresh button.
    auto *button = new NavigationBarButton(item, this);
    button->show();
    return button;
}

void NavigationBar::rebuildItems()
{
    for (auto *list : {&m_leftWidgets, &m_rightWidgets}) {
        for (const auto &entry : std::as_const(*list)) {
            if (!entry.second)
                continue;
            // Custom views belong to their item and are only detached; generated buttons are
            // hidden at once and deleted once control returns to the event loop.
            if (entry.first && entry.first->kind() == BarButtonItem::Kind::CustomView) {
                entry.second->hide(); // the item keeps its view for the next showing
                entry.second->setParent(nullptr);
            } else {
                entry.second->deleteLater();
                entry.second->hide();
            }
        }
        list->clear();
    }
    if (NavigationItem *top = topItem()) {
        for (BarButtonItem *item : top->leftBarButtonItems())
            m_leftWidgets.append({item, widgetForItem(item)});
        for (BarButtonItem *item : top->rightBarButtonItems())
            m_rightWidgets.append({item, widgetForItem(item)});
    }
    refreshTitle();
    layoutSubviews();
}

void NavigationBar::refreshTitle()
{
    const NavigationItem *top = topItem();
    m_titleLabel->setText(top ? top->title() : QString());
    m_titleLabel->font = m_titleTextAttributes.font.value_or(defaultTitleFont());
    // Without an attribute colour the title is white on the Black style and black otherwise.
    m_titleLabel->color =
        m_titleTextAttributes.color.isValid()
            ? m_titleTextAttributes.color
            : (m_barStyle == BarStyle::Black ? QColor(Qt::white) : QColor(Qt::black));
    m_titleLabel->update();
}

void NavigationBar::layoutSubviews()
{
    const qreal barWidth = width();
    const qreal barHeight = height();
    qreal left = kEdgeMargin;
    // Visibility is recomputed on each layout, since the stack or the top item's left items may
    // have changed.
    m_backButton->setVisible(isBackButtonVisible());
    if (m_backButton->isVisible()) {
        const QSizeF size = static_cast<NavigationBarButton *>(m_backButton)->sizeThatFits({});
        m_backButton->setGeometry(QRectF(left, 0, size.width(), barHeight).toRect());
        left += size.width() + kItemSpacing;
    }
    // Places one entry at the running edge and moves that edge inward past it plus the spacing.
    auto place = [&](const QPair<QPointer<BarButtonItem>, QPointer<QWidget>> &entry, bool fromRight,
                     qreal &edge) {
        BarButtonItem *item = entry.first;
        if (!item)
            return;
        qreal itemWidth = 0;
        if (item->kind() == BarButtonItem::Kind::FixedSpace) {
            // A negative space pulls the items towards the bar's edge, never past it.
            edge = fromRight ? qMin(barWidth, edge - item->width())
                             : qMax<qreal>(0, edge + item->width());
            return;
        }
        // A flexible space or an absent custom view takes no room.
        if (!entry.second)
            return;
        // Width comes from the item's explicit width, else the button's fitting width, else the
        // widget's current width, else its size hint.
        if (item->width() > 0)
            itemWidth = item->width();
        else if (auto *button = qobject_cast<NavigationBarButton *>(entry.second.data()))
            itemWidth = button->sizeThatFits({}).width();
        else
            itemWidth = entry.second->width() > 0 ? entry.second->width()
                                                  : entry.second->sizeHint().width();
        // Only custom views keep their own height, capped at the bar's; everything is centred
        // vertically.
        const qreal itemHeight = qMin<qreal>(
            barHeight, entry.second->height() > 0 && item->kind() == BarButtonItem::Kind::CustomView
                           ? entry.second->height()
                           : barHeight);
        const qreal x = fromRight ? edge - itemWidth : edge;
        entry.second->setGeometry(
            QRectF(x, (barHeight - itemHeight) / 2, itemWidth, itemHeight).toRect());
        edge = fromRight ? x - kItemSpacing : x + itemWidth + kItemSpacing;
    };
    for (const auto &entry : std::as_const(m_leftWidgets))
        place(entry, false, left);
    qreal right = barWidth - kEdgeMargin;
    for (const auto &entry : std::as_const(m_rightWidgets))
        place(entry, true, right);
    // The title is centred on the bar, narrowed only as far as the items need.
    const qreal half = qMax<qreal>(0, qMin(barWidth / 2 - left, right - barWidth / 2));
    m_titleLabel->setGeometry(QRectF(barWidth / 2 - half, 0, 2 * half, barHeight).toRect());
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The image is stretched over the whole bar; translucency lowers the alpha only of the default
    // style colours, never a set bar tint.
    if (!m_backgroundImage.isNull()) {
        painter.drawImage(QRectF(rect()), m_backgroundImage);
    } else {
        QColor fill = m_barTintColor.isValid()
                          ? m_barTintColor
                          : (m_barStyle == BarStyle::Black ? QColor(0x11, 0x11, 0x11)
                                                           : QColor(0xf8, 0xf8, 0xf8));
        if (m_translucent && !m_barTintColor.isValid())
            fill.setAlphaF(0.92);
        painter.fillRect(rect(), fill);
    }
    // Unset gives a half-pixel hairline at about 30% black, a non-null image is drawn one pixel
    // tall, and a null image draws nothing.
    if (!m_shadowImage) {
        painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(0, 0, 0, 76));
    } else if (!m_shadowImage->isNull()) {
        painter.drawImage(QRectF(0, height() - 1, width(), 1), *m_shadowImage);
    }
}

Toolbar::Toolbar(QWidget *parent) : View(parent) {}

void Toolbar::paintEvent(QPaintEvent *event)
{
    // Without a background colour the toolbar paints the light default fill, at 0.92 alpha when
    // translucent; otherwise View paints it.
    if (!backgroundColor().isValid()) {
        QPainter painter(this);
        QColor fill(0xf8, 0xf8, 0xf8);
        if (m_translucent)
            fill.setAlphaF(0.92);
        painter.fillRect(rect(), fill);
        return;
    }
    View::paintEvent(event);
}

} // namespace pt
