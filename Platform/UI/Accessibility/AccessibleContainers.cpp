/*
 * Maps the UI layer's container widgets onto accessibility interfaces. interfaceFor picks one by
 * the exact class name it is given and wraps the widget, returning nullptr for any other name.
 * Screen views, pagers and their pages, bars, alerts and the window build on AccessibleContainer's
 * filtered child list. The list view instead reports every row by flat index through the ListView
 * itself, and its cells become rows that select through the list's tap path. Each interface reads
 * names, states and actions from its widget when queried rather than keeping them.
 */
#include "Platform/UI/Accessibility/AccessibleContainers.h"

#include "Platform/UI/Accessibility/Accessibility.h"
#include "Platform/UI/Accessibility/AccessibleContainer.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/ListView.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationBarItems.h"
#include "Platform/UI/PageViewController.h"
#include "Platform/UI/ProgressHud.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace pt::AccessibleContainers {

namespace {

// Any other view. Screens' root views are plain containers, except a pager's, which lists
// its pages as page tabs and turns them with the next and previous page actions.
class ViewInterface : public AccessibleContainer
{
public:
    // Created without a fixed role; role() works it out on each query from the view's controller.
    explicit ViewInterface(QWidget *view) : AccessibleContainer(view) {}

    // The pager test comes first, so a view that passes both tests reports PageTabList.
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
        // Only a view nobody named falls back to controller titles, and a page's own title is
        // tried before the pager's.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (ViewController *page = pageOf())
                return page->title();
            if (PageViewController *controller = pager())
                return controller->title();
        }
        return AccessibleContainer::text(kind);
    }
    QStringList actionNames() const override
    {
        if (pager())
            return {nextPageAction(), previousPageAction()};
        return AccessibleContainer::actionNames();
    }
    // Page turning happens only on a pager's view; any other action, and these names on any other
    // view, go to the base class.
    void doAction(const QString &action) override
    {
        PageViewController *controller = pager();
        if (controller && action == nextPageAction())
            controller->turnForward();
        else if (controller && action == previousPageAction())
            controller->turnBackward();
        else
            AccessibleContainer::doAction(action);
    }

private:
    PageViewController *pager() const
    {
        // Non-null only when the controller found for this view is a PageViewController.
        return qobject_cast<PageViewController *>(ViewController::controllerOfView(widget()));
    }
    // The screen shown as a page: its view sits in a pager's view.
    ViewController *pageOf() const
    {
        // A page needs a controller of its own and a parent widget whose controller is a pager.
        ViewController *controller = ViewController::controllerOfView(widget());
        return controller && qobject_cast<PageViewController *>(
                                 ViewController::controllerOfView(widget()->parentWidget()))
                   ? controller
                   : nullptr;
    }
};

// Every row is a child, with its cell while it has one; hit tests go by the rows' frames.
class ListInterface : public AccessibleList
{
public:
    explicit ListInterface(ListView *list) : AccessibleList(list) {}

    // Counts every row in the data, not only rows with cells, so rows scrolled away are still
    // children.
    int childCount() const override { return list()->totalNumberOfItems(); }
    // Rows are addressed by one flat index across all sections; the ListView supplies the
    // interface for each.
    QAccessibleInterface *child(int index) const override { return list()->accessibleItem(index); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return list()->accessibleIndexOf(child);
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The point is taken into content coordinates for the frame lookup, but it must first fall
        // inside the visible viewport: content scrolled past the edge is not at that screen point,
        // so it gives nullptr. A hit's index path is turned back into the flat index that child()
        // uses.
        const QPoint inContent = list()->contentView()->mapFromGlobal(QPoint(x, y));
        if (!list()->viewport()->rect().contains(list()->viewport()->mapFromGlobal(QPoint(x, y))))
            return nullptr;
        const auto path = list()->frames().itemAt(inContent);
        return path ? list()->accessibleItem(list()->frames().flatIndex(*path)) : nullptr;
    }

private:
    ListView *list() const { return static_cast<ListView *>(widget()); }
};

class CellInterface : public AccessibleRow
{
public:
    explicit CellInterface(ListCell *cell) : AccessibleRow(cell) {}

protected:
    // The owning list is the nearest ListView ancestor, found past whatever widgets lie between
    // the cell and the list.
    QWidget *list() const override { return enclosing<ListView>(widget()); }
    QString shownText() const override { return Accessibility::shownText(widget()); }
    // Selectable only while the list still has an index path for this cell and its data source
    // lets that item highlight; a cell with no owning list, no path or no data source is not.
    bool isSelectable() const override
    {
        ListView *owner = enclosing<ListView>(widget());
        const auto path = owner ? owner->indexPathForCell(widget()) : std::nullopt;
        return path && owner->dataSource() &&
               owner->dataSource()->shouldHighlightItem(owner, *path);
    }
    bool isSelected() const override { return static_cast<ListCell *>(widget())->isSelected(); }
    // Selection goes through the list's tap path, so it does what a tap on the row does; a cell
    // the list no longer maps to a path is left alone.
    void select() override
    {
        ListView *owner = enclosing<ListView>(widget());
        if (const auto path = owner->indexPathForCell(widget()))
            owner->tapItem(*path);
    }
};

class BarInterface : public AccessibleContainer
{
public:
    // Navigation bars and toolbars both read as toolbars, with their item widgets, less
    // decoration, as children.
    explicit BarInterface(QWidget *bar) : AccessibleContainer(bar, QAccessible::ToolBar) {}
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
        // A back indicator is named Back in the user's language unless the screen gave it a label
        // or caption, which controlName prefers.
        if (button()->isBackIndicator())
            return Accessibility::controlName(
                widget(), QCoreApplication::translate("pt::NavigationBar", "Back"));
        const BarButtonItem *item = button()->item();
        // An item's own accessibility label comes before the widget's label or caption. Otherwise
        // the item's title is the shown text, and a button with no item has none.
        if (item && !item->accessibilityLabel().isEmpty())
            return item->accessibilityLabel();
        return Accessibility::controlName(widget(), item ? item->title() : QString());
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // A button whose item is disabled reads as disabled even while the widget is enabled; it
        // stays focusable either way, so a screen reader can reach and describe it.
        state.disabled = state.disabled || !button()->isItemEnabled();
        state.focusable = true;
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        // Press is always listed but acts only on a shown button whose item is enabled.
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
        // The title's text is the shown text, below any label or caption the screen set.
        if (kind == QAccessible::Name)
            return Accessibility::controlName(widget(),
                                              static_cast<NavigationBarTitle *>(widget())->text());
        return QAccessibleWidget::text(kind);
    }
};

// Alerts are announced as alerts, action sheets as dialogs, each with its title and message;
// their buttons are push buttons inside.
class AlertInterface : public AccessibleContainer
{
public:
    explicit AlertInterface(AlertOverlay *overlay) : AccessibleContainer(overlay) {}

    QAccessible::Role role() const override
    {
        // Only the Alert kind is announced as an alert message; every other kind, such as an
        // action sheet, reads as a dialog.
        return content().kind == AlertContent::Kind::Alert ? QAccessible::AlertMessage
                                                           : QAccessible::Dialog;
    }
    QString text(QAccessible::Text kind) const override
    {
        // The title names the overlay and the message describes it; an empty title leaves only a
        // label or caption to name it.
        if (kind == QAccessible::Name)
            return Accessibility::controlName(widget(), content().title);
        if (kind == QAccessible::Description)
            return content().message;
        return AccessibleContainer::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = AccessibleContainer::state();
        // Always modal, as the overlay covers the whole window until one of its buttons is tapped.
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
        // Always busy; the overlay has no idle state to report.
        state.busy = true;
        return state;
    }
    // No children: the spinner and the text are folded into this one object, and the text becomes
    // its name.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

class WindowInterface : public AccessibleContainer
{
public:
    explicit WindowInterface(Window *window) : AccessibleContainer(window, QAccessible::Window) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            // The window's own name comes first, and the application's display name fills in when
            // it is empty.
            const QString title = AccessibleContainer::text(kind);
            return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
        }
        return AccessibleContainer::text(kind);
    }
};

} // namespace

QAccessibleInterface *interfaceFor(const QString &className, QWidget *widget)
{
    // Names are matched exactly, namespace included, and the static casts rely on className naming
    // the widget's real class; an unmatched name gives nullptr.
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
