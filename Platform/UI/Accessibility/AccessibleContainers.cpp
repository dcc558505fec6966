#include "Platform/UI/Accessibility/AccessibleContainers.h"

#include "Platform/UI/Accessibility/Accessibility.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ListView.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationBarItems.h"
#include "Platform/UI/PageViewController.h"
#include "Platform/UI/ProgressHud.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QGuiApplication>

namespace pt::AccessibleContainers {

namespace {

// An image nobody said the meaning of is decoration and no object of its own.
bool isDecoration(const QWidget *widget)
{
    return qobject_cast<const ImageView *>(widget) && widget->accessibleName().isEmpty();
}

// A container whose children are its child widgets, less decoration.
class ContainerInterface : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    int childCount() const override { return int(children().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> list = children();
        return index >= 0 && index < list.size()
                   ? QAccessible::queryAccessibleInterface(list.at(index))
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() && child->object()->isWidgetType()
                   ? int(children().indexOf(static_cast<QWidget *>(child->object())))
                   : -1;
    }

protected:
    virtual QList<QWidget *> children() const
    {
        QList<QWidget *> list;
        const auto widgets = widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *child : widgets) {
            if (!child->isWindow() && !isDecoration(child))
                list.append(child);
        }
        return list;
    }
};

// Any other view. Screens' root views are plain containers, except a pager's, which lists
// its pages as page tabs and turns them with the next and previous page actions.
class ViewInterface : public ContainerInterface
{
public:
    explicit ViewInterface(QWidget *view) : ContainerInterface(view) {}

    QAccessible::Role role() const override
    {
        if (pager())
            return QAccessible::PageTabList;
        if (pageOf())
            return QAccessible::PageTab;
        return QAccessible::Client;
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (ViewController *page = pageOf())
                return page->title();
            if (PageViewController *controller = pager())
                return controller->title();
        }
        return ContainerInterface::text(kind);
    }
    QStringList actionNames() const override
    {
        if (pager())
            return {nextPageAction(), previousPageAction()};
        return ContainerInterface::actionNames();
    }
    void doAction(const QString &action) override
    {
        PageViewController *controller = pager();
        if (controller && action == nextPageAction())
            controller->turnForward();
        else if (controller && action == previousPageAction())
            controller->turnBackward();
        else
            ContainerInterface::doAction(action);
    }

private:
    PageViewController *pager() const
    {
        return qobject_cast<PageViewController *>(ViewController::controllerOfView(widget()));
    }
    // The screen shown as a page: its view sits in a pager's view.
    ViewController *pageOf() const
    {
        ViewController *controller = ViewController::controllerOfView(widget());
        return controller && qobject_cast<PageViewController *>(
                                 ViewController::controllerOfView(widget()->parentWidget()))
                   ? controller
                   : nullptr;
    }
};

// A table or collection view: its rows, without the scrolling machinery around them.
class ListInterface : public ContainerInterface
{
public:
    explicit ListInterface(ListView *list) : ContainerInterface(list, QAccessible::List) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return Accessibility::controlName(widget(), QString());
        return ContainerInterface::text(kind);
    }

protected:
    QList<QWidget *> children() const override
    {
        const auto *list = static_cast<ListView *>(widget());
        QList<QWidget *> cells;
        for (int section = 0; section < list->numberOfSections(); ++section) {
            for (int row = 0; row < list->numberOfItems(section); ++row) {
                if (ListCell *cell = list->cellForItem({section, row}))
                    cells.append(cell);
            }
        }
        return cells;
    }
};

ListView *listOf(const QWidget *cell)
{
    for (QWidget *ancestor = cell->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *list = qobject_cast<ListView *>(ancestor))
            return list;
    }
    return nullptr;
}

// A row: named by what it shows; pressing it selects it as a tap does, where the row can be
// selected at all.
class CellInterface : public ContainerInterface
{
public:
    explicit CellInterface(ListCell *cell) : ContainerInterface(cell, QAccessible::ListItem) {}

    QAccessibleInterface *parent() const override
    {
        if (ListView *list = listOf(widget()))
            return QAccessible::queryAccessibleInterface(list);
        return ContainerInterface::parent();
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return Accessibility::controlName(widget(), Accessibility::shownText(widget()));
        return ContainerInterface::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = ContainerInterface::state();
        state.selectable = isSelectable();
        state.selected = static_cast<ListCell *>(widget())->isSelected();
        return state;
    }
    QStringList actionNames() const override
    {
        return isSelectable() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &action) override
    {
        if (action != pressAction() || !isSelectable() || !widget()->isVisible())
            return;
        ListView *list = listOf(widget());
        if (const auto path = list->indexPathForCell(widget()))
            list->tapItem(*path);
    }

private:
    bool isSelectable() const
    {
        ListView *list = listOf(widget());
        const auto path = list ? list->indexPathForCell(widget()) : std::nullopt;
        return path && list->dataSource() && list->dataSource()->shouldHighlightItem(list, *path);
    }
};

class BarInterface : public ContainerInterface
{
public:
    explicit BarInterface(QWidget *bar) : ContainerInterface(bar, QAccessible::ToolBar) {}
};

class BarButtonInterface : public QAccessibleWidget
{
public:
    explicit BarButtonInterface(NavigationBarButton *button)
        : QAccessibleWidget(button, QAccessible::PushButton)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        if (button()->isBackIndicator())
            return Accessibility::controlName(
                widget(), QCoreApplication::translate("pt::NavigationBar", "Back"));
        const BarButtonItem *item = button()->item();
        if (item && !item->accessibilityLabel().isEmpty())
            return item->accessibilityLabel();
        return Accessibility::controlName(widget(), item ? item->title() : QString());
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.disabled = state.disabled || !button()->isItemEnabled();
        state.focusable = true;
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction() && widget()->isVisible() && button()->isItemEnabled())
            button()->activate();
    }

private:
    NavigationBarButton *button() const { return static_cast<NavigationBarButton *>(widget()); }
};

class BarTitleInterface : public QAccessibleWidget
{
public:
    explicit BarTitleInterface(NavigationBarTitle *title)
        : QAccessibleWidget(title, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return Accessibility::controlName(widget(),
                                              static_cast<NavigationBarTitle *>(widget())->text());
        return QAccessibleWidget::text(kind);
    }
};

// Alerts are announced as alerts, action sheets as dialogs, each with its title and message;
// their buttons are push buttons inside.
class AlertInterface : public ContainerInterface
{
public:
    explicit AlertInterface(AlertOverlay *overlay) : ContainerInterface(overlay) {}

    QAccessible::Role role() const override
    {
        return content().kind == AlertContent::Kind::Alert ? QAccessible::AlertMessage
                                                           : QAccessible::Dialog;
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return Accessibility::controlName(widget(), content().title);
        if (kind == QAccessible::Description)
            return content().message;
        return ContainerInterface::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = ContainerInterface::state();
        state.modal = true;
        return state;
    }

private:
    const AlertContent &content() const { return static_cast<AlertOverlay *>(widget())->content(); }
};

// The progress overlay is one busy indicator with its text; its spinner is part of it.
class HudInterface : public QAccessibleWidget
{
public:
    explicit HudInterface(ProgressHud *hud) : QAccessibleWidget(hud, QAccessible::ProgressBar) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return Accessibility::controlName(widget(),
                                              static_cast<ProgressHud *>(widget())->text());
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.busy = true;
        return state;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

class WindowInterface : public ContainerInterface
{
public:
    explicit WindowInterface(Window *window) : ContainerInterface(window, QAccessible::Window) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            const QString title = ContainerInterface::text(kind);
            return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
        }
        return ContainerInterface::text(kind);
    }
};

} // namespace

QAccessibleInterface *interfaceFor(const QString &className, QWidget *widget)
{
    if (className == QLatin1String("pt::ListView"))
        return new ListInterface(static_cast<ListView *>(widget));
    if (className == QLatin1String("pt::ListCell"))
        return new CellInterface(static_cast<ListCell *>(widget));
    if (className == QLatin1String("pt::NavigationBar") ||
        className == QLatin1String("pt::Toolbar"))
        return new BarInterface(widget);
    if (className == QLatin1String("pt::NavigationBarButton"))
        return new BarButtonInterface(static_cast<NavigationBarButton *>(widget));
    if (className == QLatin1String("pt::NavigationBarTitle"))
        return new BarTitleInterface(static_cast<NavigationBarTitle *>(widget));
    if (className == QLatin1String("pt::AlertOverlay"))
        return new AlertInterface(static_cast<AlertOverlay *>(widget));
    if (className == QLatin1String("pt::ProgressHud"))
        return new HudInterface(static_cast<ProgressHud *>(widget));
    if (className == QLatin1String("pt::Window"))
        return new WindowInterface(static_cast<Window *>(widget));
    if (className == QLatin1String("pt::View"))
        return new ViewInterface(widget);
    return nullptr;
}

} // namespace pt::AccessibleContainers
