#pragma once

#include <QAccessibleWidget>
#include <QWidget>

namespace pt {

// The nearest ancestor of a widget of the type, or nothing.
template <typename T> T *enclosing(const QWidget *widget)
{
    for (QWidget *ancestor = widget ? widget->parentWidget() : nullptr; ancestor;
         ancestor = ancestor->parentWidget()) {
        if (auto *found = qobject_cast<T *>(ancestor))
            return found;
    }
    return nullptr;
}

// An image nobody gave a meaning: no object of its own to a screen reader.
bool isDecoration(const QWidget *widget);
// The interface of the widget at that index of a list of children, or nothing.
QAccessibleInterface *interfaceAmong(const QList<QWidget *> &children, int index);
// Where the child's widget stands among the children, or -1.
int indexAmong(const QList<QWidget *> &children, const QAccessibleInterface *child);

// A view that holds others. Its children are its child widgets less decoration (images
// nobody gave a meaning), unless a subclass names them (a list names its rows).
class AccessibleContainer : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

protected:
    virtual QList<QWidget *> children() const;
};

// A list (table or collection): its children are its rows, without the scrolling machinery
// between them, which subclasses give in order.
class AccessibleList : public AccessibleContainer
{
public:
    explicit AccessibleList(QWidget *list) : AccessibleContainer(list, QAccessible::List) {}

    QString text(QAccessible::Text kind) const override;
};

// A row of a list: its parent is the list (past the scrolling machinery between them), it is
// named by what it shows, and pressing it selects it as a tap does where it can be selected.
class AccessibleRow : public AccessibleContainer
{
public:
    explicit AccessibleRow(QWidget *row) : AccessibleContainer(row, QAccessible::ListItem) {}

    QAccessibleInterface *parent() const override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &action) override;

protected:
    virtual QWidget *list() const = 0;
    virtual QString shownText() const = 0;
    virtual bool isSelectable() const = 0;
    virtual bool isSelected() const = 0;
    virtual void select() = 0;
};

} // namespace pt
