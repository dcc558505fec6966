#pragma once

#include "Platform/UI/BarButtonItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace pt {

// What a screen shows in the navigation bar while it is on top: its title and its bar
// button items. Items given without a parent become children of the navigation item.
class NavigationItem : public QObject
{
    Q_OBJECT

public:
    explicit NavigationItem(QObject *parent = nullptr) : QObject(parent) {}

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    QList<BarButtonItem *> leftBarButtonItems() const { return alive(m_left); }
    QList<BarButtonItem *> rightBarButtonItems() const { return alive(m_right); }
    BarButtonItem *leftBarButtonItem() const;
    BarButtonItem *rightBarButtonItem() const;
    // The first right item stands at the right edge, later ones to its left.
    void setRightBarButtonItems(const QList<BarButtonItem *> &items, bool animated = false);
    void setLeftBarButtonItems(const QList<BarButtonItem *> &items, bool animated = false);
    void setRightBarButtonItem(BarButtonItem *item, bool animated = false);
    void setLeftBarButtonItem(BarButtonItem *item, bool animated = false);
    // Collections (as an interface file connects them) are ordered by tag first.
    void setRightBarButtonItemsCollection(const QList<BarButtonItem *> &items);
    void setLeftBarButtonItemsCollection(const QList<BarButtonItem *> &items);

    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides, bool animated = false);

Q_SIGNALS:
    void changed();

private:
    static QList<BarButtonItem *> alive(const QList<QPointer<BarButtonItem>> &items);
    QList<QPointer<BarButtonItem>> adopt(const QList<BarButtonItem *> &items);

    QString m_title;
    QList<QPointer<BarButtonItem>> m_left;
    QList<QPointer<BarButtonItem>> m_right;
    bool m_hidesBackButton = false;
};

} // namespace pt
