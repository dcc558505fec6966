#pragma once

#include <QAccessibleInterface>
#include <QPointer>

namespace pt {

class ListView;

// A row of a list that has no cell now (it is scrolled away): a screen reader still finds it
// among the list's children, named by the data source, and pressing it brings it on screen
// and taps it. It answers for its place in the list, so the list drops it when rows change.
class AccessibleListItem : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    AccessibleListItem(ListView *list, int flatIndex);

    ListView *list() const { return m_list; }
    int flatIndex() const { return m_flatIndex; }

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString &action) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    bool isSelectable() const;

    QPointer<ListView> m_list;
    int m_flatIndex;
};

} // namespace pt
