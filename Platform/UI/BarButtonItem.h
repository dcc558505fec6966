#pragma once

#include "Platform/UI/TextAttributes.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace pt {

// An item of a navigation bar or toolbar: a title or an image with an action, a fixed or
// flexible space, or a custom view. Tags order items that arrive as a collection.
class BarButtonItem : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Plain, FixedSpace, FlexibleSpace, CustomView };

    // The appearance every new item starts with (set once at start-up by the brand).
    struct Appearance
    {
        QHash<ControlState, TextAttributes> titleTextAttributes;
        QPointF backButtonTitlePositionAdjustment;
    };
    static Appearance &appearance();

    explicit BarButtonItem(const QString &title = {}, QObject *parent = nullptr);
    BarButtonItem(const QImage &image, QObject *parent = nullptr);
    ~BarButtonItem() override;

    static BarButtonItem *fixedSpace(qreal width, QObject *parent = nullptr);
    static BarButtonItem *flexibleSpace(QObject *parent = nullptr);
    // The item keeps the view: it is deleted with the item unless a parent took it first.
    static BarButtonItem *withCustomView(QWidget *view, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    qreal width() const { return m_width; }
    void setWidth(qreal width);
    QWidget *customView() const { return m_customView; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor &color);
    // What the item means to a screen reader when its title does not say it (an image, or a
    // glyph of the icon font): the translated meaning, such as "Settings".
    QString accessibilityLabel() const { return m_accessibilityLabel; }
    void setAccessibilityLabel(const QString &label);

    TextAttributes titleTextAttributes(ControlState state) const;
    void setTitleTextAttributes(const TextAttributes &attributes, ControlState state);

    void setAction(std::function<void()> action) { m_action = std::move(action); }
    // Runs the action as a tap would (bars call it; tests may too).
    void trigger();

    // Sorts items by tag, ascending; items with equal tags keep their order.
    static QList<BarButtonItem *> sortedByTag(QList<BarButtonItem *> items);

Q_SIGNALS:
    void triggered();
    void changed();

private:
    Kind m_kind = Kind::Plain;
    QString m_title;
    QString m_accessibilityLabel;
    QImage m_image;
    int m_tag = 0;
    qreal m_width = 0;
    bool m_enabled = true;
    QColor m_tintColor;
    QPointer<QWidget> m_customView;
    QHash<ControlState, TextAttributes> m_titleTextAttributes;
    std::function<void()> m_action;
};

} // namespace pt
