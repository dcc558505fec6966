/*
 * Implements bar items as QObjects whose setters store a value and emit changed(), so a bar
 * listening to an item can redraw it. The factories build an empty-titled item and then set its
 * kind and payload. Every item copies the shared appearance's title attributes when it is
 * constructed, so the appearance has to be filled in before items are made. trigger() runs the
 * stored action and then emits triggered(), but only while the item is enabled.
 */
#include "Platform/UI/BarButtonItem.h"

#include "Platform/UI/AppearanceCompletion.h"

#include <QWidget>
#include <algorithm>

namespace pt {

BarButtonItem::Appearance &BarButtonItem::appearance()
{
    // One instance is shared by every item; callers change it through the returned reference.
    static Appearance appearance;
    completeAppearance();
    return appearance;
}

BarButtonItem::BarButtonItem(const QString &title, QObject *parent)
    : QObject(parent), m_title(title), m_titleTextAttributes(appearance().titleTextAttributes)
{
}

BarButtonItem::BarButtonItem(const QImage &image, QObject *parent)
    : BarButtonItem(QString(), parent)
{
    // Set directly rather than through setImage(), so construction emits no changed().
    m_image = image;
}

BarButtonItem::~BarButtonItem()
{
    // A custom view not (or no longer) adopted by a bar belongs to the item.
    if (m_customView && !m_customView->parentWidget())
        delete m_customView.data();
}

BarButtonItem *BarButtonItem::fixedSpace(qreal width, QObject *parent)
{
    auto *item = new BarButtonItem(QString(), parent);
    item->m_kind = Kind::FixedSpace;
    item->m_width = width;
    return item;
}

BarButtonItem *BarButtonItem::flexibleSpace(QObject *parent)
{
    auto *item = new BarButtonItem(QString(), parent);
    item->m_kind = Kind::FlexibleSpace;
    return item;
}

BarButtonItem *BarButtonItem::withCustomView(QWidget *view, QObject *parent)
{
    auto *item = new BarButtonItem(QString(), parent);
    item->m_kind = Kind::CustomView;
    item->m_customView = view;
    return item;
}

void BarButtonItem::setTitle(const QString &title)
{
    // Each setter emits changed() even when the value is the same as before.
    m_title = title;
    Q_EMIT changed();
}

void BarButtonItem::setAccessibilityLabel(const QString &label)
{
    m_accessibilityLabel = label;
    Q_EMIT changed();
}

void BarButtonItem::setImage(const QImage &image)
{
    m_image = image;
    Q_EMIT changed();
}

void BarButtonItem::setWidth(qreal width)
{
    m_width = width;
    Q_EMIT changed();
}

void BarButtonItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    Q_EMIT changed();
}

void BarButtonItem::setTintColor(const QColor &color)
{
    m_tintColor = color;
    Q_EMIT changed();
}

TextAttributes BarButtonItem::titleTextAttributes(ControlState state) const
{
    // A state with no entry gives a default TextAttributes and does not fall back to the normal
    // state.
    return m_titleTextAttributes.value(state);
}

void BarButtonItem::setTitleTextAttributes(const TextAttributes &attributes, ControlState state)
{
    m_titleTextAttributes.insert(state, attributes);
    Q_EMIT changed();
}

void BarButtonItem::trigger()
{
    // A disabled item runs nothing and emits no signal.
    if (!m_enabled)
        return;
    if (m_action)
        m_action();
    Q_EMIT triggered();
}

QList<BarButtonItem *> BarButtonItem::sortedByTag(QList<BarButtonItem *> items)
{
    // Null entries are dropped before sorting because the comparator dereferences both items.
    items.removeAll(nullptr);
    std::stable_sort(
        items.begin(), items.end(),
        [](const BarButtonItem *a, const BarButtonItem *b) { return a->tag() < b->tag(); });
    return items;
}

} // namespace pt
