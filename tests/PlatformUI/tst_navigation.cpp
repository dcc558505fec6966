/*
 * Drives NavigationController, its bars, modal presentation and PageViewController through a shown
 * window and checks the stack, the frames and the order of appearance hooks. RecordingController
 * screens append "name:event" to the shared log, and init resets the UI and clears the log, so
 * each test compares only its own sequence. Tests switch Animation::setInstant off to get real
 * slides, then wait with QTRY or qWait, or call finishTransition. The sizes asserted assume a
 * 320×568 window with 44-point bars. The small helper screens reproduce stack edits made from
 * inside a hook and presses on buttons inside pages.
 */
#include "Platform/UI/Button.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PageViewController.h"
#include "Platform/UI/View.h"
#include "UiTestSupport.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <utility>

using namespace pt;
using pt::test::RecordingController;

namespace {

// A screen whose content keeps clear of the bars, as the list screens' does.
class InsetScreen : public ViewController
{
public:
    // Null until the view loads; it is created in viewDidLoad.
    View *content = nullptr;

protected:
    void viewDidLoad() override { content = new View(view()); }
    // Laid out from the layout guides each time. With a translucent navigation bar and toolbar
    // both shown, top and bottom are 44, so the frame is (0, 44, 320, 480).
    void viewDidLayoutSubviews() override
    {
        const qreal top = topLayoutGuideLength();
        const qreal bottom = bottomLayoutGuideLength();
        content->setFrame(QRectF(0, top, view()->width(), view()->height() - top - bottom));
    }
};

// A page with a button across its top half, which takes every press on it.
class ButtonPage : public ViewController
{
public:
    // The name becomes the object name, which viewDidLoad also uses as the button's title.
    explicit ButtonPage(const QString &name) { setObjectName(name); }
    Button *button = nullptr;

protected:
    void viewDidLoad() override { button = new Button(objectName(), view()); }
    void viewDidLayoutSubviews() override
    {
        // The button spans the top half. In the drag test the press at y 100 is meant for it and
        // the press at y 400 for the blank half below.
        button->setFrame(QRectF(0, 0, view()->width(), view()->height() / 2));
    }
};

// A screen that, once it first appears, takes the screen under it out of the stack (as the
// check-your-e-mail screen takes out the requesting one); its button changes the stack.
class ReplacingPage : public ButtonPage
{
public:
    using ButtonPage::ButtonPage;

protected:
    // Runs on each appearance. std::exchange returns the old flag and sets it, so the stack edit
    // happens only on the first one. It removes the entry just below this screen without
    // animation, and setViewControllers then leaves the top screen's hooks alone.
    void viewDidAppear(bool) override
    {
        if (std::exchange(appeared, true))
            return;
        QList<ViewController *> stack = navigationController()->viewControllers();
        stack.removeAt(stack.indexOf(this) - 1);
        navigationController()->setViewControllers(stack, false);
    }

private:
    bool appeared = false;
};

// Pages in a list; records, for each turn's end, the page shown and whether it turned.
struct Pages : PageViewDataSource
{
    // The list defines page order: the neighbours are looked up by position in it.
    QList<ViewController *> pages;
    // Index in pages of the pager's current page at each finished turn.
    QList<int> finishedAt;
    QList<bool> completedTurns;
    // A page at index 0 has nothing before it, so the pager gets nullptr and cannot turn back.
    ViewController *pageBefore(PageViewController *, ViewController *page) override
    {
        const int i = int(pages.indexOf(page));
        return i > 0 ? pages[i - 1] : nullptr;
    }
    ViewController *pageAfter(PageViewController *, ViewController *page) override
    {
        const int i = int(pages.indexOf(page));
        return i + 1 < pages.size() ? pages[i + 1] : nullptr;
    }
    // Records where the pager stands once a turn ends, whether it completed or was given up. A
    // turn forward from P0 and back gives finishedAt {1, 0}.
    void didFinishTurning(PageViewController *pager, bool, ViewController *,
                          bool completed) override
    {
        finishedAt.append(int(pages.indexOf(pager->currentPage())));
        completedTurns.append(completed);
    }
};

} // namespace

class TestNavigation : public QObject
{
    Q_OBJECT

private:
    // Shared by every RecordingController built in a test; init clears it.
    QStringList log;

    // A navigation controller with a root screen, shown in the window.
    NavigationController *showNavigation(const QString &rootName = QStringLiteral("A"))
    {
        // Showing the window is what loads the root and makes it appear, giving "A:load",
        // "A:willAppear", "A:didAppear".
        auto *nav = new NavigationController(new RecordingController(rootName, &log));
        Application::shared().setRootViewController(nav);
        Application::shared().keyWindow()->show();
        return nav;
    }

private Q_SLOTS:
    void init()
    {
        pt::test::resetUi();
        log.clear();
    }

    void rootAppearsWhenWindowShows()
    {
        showNavigation();
        QCOMPARE(log, (QStringList{"A:load", "A:willAppear", "A:didAppear"}));
    }

    void pushChangesStackAndCallsHooksInOrder_data()
    {
        QTest::addColumn<bool>("instant");
        QTest::newRow("instant") << true;
        QTest::newRow("animated slide") << false;
    }

    void pushChangesStackAndCallsHooksInOrder()
    {
        QFETCH(bool, instant);
        NavigationController *nav = showNavigation();
        // Set after the root has appeared, so only the push runs in the chosen mode.
        Animation::setInstant(instant);
        log.clear();

        auto *b = new RecordingController("B", &log);
        // The checks after this run before any slide ends: the stack, the title and the back
        // button change at once.
        nav->pushViewController(b, true);
        // The stack is already the new one, whatever the slide is doing.
        QCOMPARE(nav->viewControllers().size(), 2);
        QCOMPARE(nav->topViewController(), b);
        QCOMPARE(b->navigationController(), nav);
        QCOMPARE(nav->navigationBar()->displayedTitle(), QStringLiteral("B"));
        QVERIFY(nav->navigationBar()->isBackButtonVisible());

        const QStringList expected{"B:load", "A:willDisappear", "B:willAppear", "A:didDisappear",
                                   "B:didAppear"};
        // Waits up to 2 s for the slide. The new screen loads before any will-hook, and each
        // will-hook comes before the did-hooks.
        QTRY_COMPARE_WITH_TIMEOUT(log, expected, 2000);
        // Once the slide is over the pushed view must sit at the origin, with no offset left from
        // the slide.
        QCOMPARE(b->view()->geometry().topLeft(), QPoint(0, 0));
    }

    void popReleasesTheScreenAfterItsDisappearance()
    {
        NavigationController *nav = showNavigation();
        QPointer<ViewController> b = new RecordingController("B", &log);
        nav->pushViewController(b, false);
        log.clear();

        // The popped screen is returned and detached at once (navigationController() is null). It
        // is deleted later, hence QTRY on the QPointer.
        QCOMPARE(nav->popViewController(true), b.data());
        QCOMPARE(nav->viewControllers().size(), 1);
        QCOMPARE(log,
                 (QStringList{"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
        QCOMPARE(b->navigationController(), nullptr);
        QTRY_VERIFY(b.isNull());
        // Popping with only the root left returns nullptr and keeps the root.
        QCOMPARE(nav->popViewController(true), nullptr); // the root stays
    }

    void popToRootTouchesOnlyTheVisibleScreens()
    {
        NavigationController *nav = showNavigation();
        nav->pushViewController(new RecordingController("B", &log), false);
        nav->pushViewController(new RecordingController("C", &log), false);
        log.clear();

        // Both B and C are returned, but only C (the visible top) and A get hooks; B is never
        // shown.
        const auto popped = nav->popToRootViewController(true);
        QCOMPARE(popped.size(), 2);
        QCOMPARE(nav->viewControllers().size(), 1);
        QCOMPARE(log,
                 (QStringList{"C:willDisappear", "A:willAppear", "C:didDisappear", "A:didAppear"}));
    }

    void setViewControllersReplacesTheStack()
    {
        NavigationController *nav = showNavigation();
        QPointer<ViewController> a = nav->topViewController();
        log.clear();

        auto *welcome = new RecordingController("W", &log);
        // Replacing the root works like a push without a back button. The old root A gets
        // disappear hooks and is then deleted.
        nav->setViewControllers({welcome}, true);
        QCOMPARE(nav->viewControllers(), QList<ViewController *>{welcome});
        QVERIFY(!nav->navigationBar()->isBackButtonVisible());
        QCOMPARE(log, (QStringList{"W:load", "A:willDisappear", "W:willAppear", "A:didDisappear",
                                   "W:didAppear"}));
        QTRY_VERIFY(a.isNull());

        // Taking a screen out from under the top leaves the top alone.
        auto *x = new RecordingController("X", &log);
        auto *y = new RecordingController("Y", &log);
        nav->pushViewController(x, false);
        nav->pushViewController(y, false);
        log.clear();
        // Removing X from under the top Y changes only hidden entries, so the log stays empty.
        nav->setViewControllers({welcome, y}, false);
        QCOMPARE(nav->viewControllers().size(), 2);
        QVERIFY(log.isEmpty());
    }

    void backButtonPops()
    {
        NavigationController *nav = showNavigation();
        nav->pushViewController(new RecordingController("B", &log), false);
        QWidget *back = nav->navigationBar()->backButton();
        QVERIFY(back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(nav->viewControllers().size(), 1);
    }

    // A tap that lands while the screen is still sliding in: the slide ends first, and the
    // change applies to the stack its appearance left, never to a released screen.
    void stackChangeDuringASlideAppliesToTheStackTheSlideLeaves_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("pop") << QStringLiteral("pop");
        QTest::newRow("pop to root") << QStringLiteral("popToRoot");
        QTest::newRow("push") << QStringLiteral("push");
    }
    void stackChangeDuringASlideAppliesToTheStackTheSlideLeaves()
    {
        QFETCH(QString, change);
        NavigationController *nav = showNavigation();
        // With the bar hidden, nothing lies over the top corner of the pushed button, where the
        // click lands.
        nav->setNavigationBarHidden(true, false);
        Window *window = Application::shared().keyWindow();
        // Mouse events sent to the window handle are only delivered once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        ViewController *root = nav->topViewController();
        // B is pushed instantly. R then slides in, and on appearing it removes B, leaving {root,
        // R}.
        nav->pushViewController(new RecordingController("B", &log), false);
        Animation::setInstant(false);
        auto *replacing = new ReplacingPage(QStringLiteral("R"));
        nav->pushViewController(replacing, true);
        auto *next = new RecordingController("N", &log);
        // next is handed to the stack only in the push case; otherwise the guard deletes it at the
        // end of the test.
        const auto deleteUnused = qScopeGuard([&] {
            if (change != QLatin1String("push"))
                delete next;
        });
        connect(replacing->button, &Button::tapped, nav, [&] {
            if (change == QLatin1String("pop"))
                nav->popViewController(true);
            else if (change == QLatin1String("popToRoot"))
                nav->popToRootViewController(true);
            else
                nav->pushViewController(next, true);
        });

        // Mid-slide: the click goes to the window where the sliding button is at that moment.
        QTest::qWait(100);
        // Mapped while the slide runs, so the point is where the button is at that moment, not
        // where it will rest.
        const QPoint onButton = replacing->button->mapTo(window, QPoint(10, 10));
        QVERIFY(window->rect().contains(onButton));
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, onButton);
        // Ending the slide runs R's first appearance, and with it B's removal, before or around
        // the queued change.
        nav->finishTransition();

        // Pop and pop-to-root from {root, R} both leave {root}; a push gives {root, R, next}. B is
        // absent in each case.
        const QList<ViewController *> expected =
            change == QLatin1String("push") ? QList<ViewController *>{root, replacing, next}
                                            : QList<ViewController *>{root};
        QTRY_COMPARE(nav->viewControllers(), expected);
        QVERIFY(!nav->viewControllers().contains(nullptr));
        // Gives deferred deletions time to run, so a dangling entry would show up in the second
        // comparison.
        QTest::qWait(50); // released screens are deleted by now
        QCOMPARE(nav->viewControllers(), expected);
        QVERIFY(nav->topViewController()->view()->isVisible());
    }

    void hiddenNavigationBarGivesTheWholeHeight()
    {
        NavigationController *nav = showNavigation();
        ViewController *top = nav->topViewController();
        nav->navigationBar()->setTranslucent(false);
        // An opaque bar moves the content below it: 44 down and 568 − 44 = 524 high.
        QCOMPARE(top->view()->mapTo(nav->view(), QPoint(0, 0)).y(), 44);
        QCOMPARE(top->view()->height(), 568 - 44);
        nav->setNavigationBarHidden(true, false);
        QCOMPARE(top->view()->mapTo(nav->view(), QPoint(0, 0)).y(), 0);
        QCOMPARE(top->view()->height(), 568);
        // With the bar hidden nothing covers the top, so the guide is 0.
        QCOMPARE(top->topLayoutGuideLength(), 0.0);
    }

    void barButtonItemsFromACollectionAreSortedByTag()
    {
        NavigationController *nav = showNavigation();
        NavigationItem *item = nav->topViewController()->navigationItem();
        QList<BarButtonItem *> items;
        for (int tag : {3, 1, 2}) {
            auto *button = new BarButtonItem(QString::number(tag));
            button->setTag(tag);
            items.append(button);
        }
        // The collection is sorted by tag, so tags given as 3, 1, 2 come out as 1, 2, 3.
        item->setRightBarButtonItemsCollection(items);
        QList<int> tags;
        for (BarButtonItem *button : item->rightBarButtonItems())
            tags.append(button->tag());
        QCOMPARE(tags, (QList<int>{1, 2, 3}));

        // The first right item stands at the right edge.
        NavigationBar *bar = nav->navigationBar();
        const auto right = item->rightBarButtonItems();
        // Right items are laid out from the right edge inwards: item 0 is rightmost and each next
        // item lies to its left.
        QVERIFY(bar->frameForItem(right[0]).left() > bar->frameForItem(right[1]).left());
        QVERIFY(bar->frameForItem(right[1]).left() > bar->frameForItem(right[2]).left());
        QVERIFY(bar->frameForItem(right[0]).right() <= bar->width());

        int tapped = 0;
        right[1]->setAction([&] { ++tapped; });
        // The widget at index 1 belongs to right[1], so clicking it runs that item's action
        // exactly once.
        QTest::mouseClick(bar->rightItemWidgets()[1], Qt::LeftButton);
        QCOMPARE(tapped, 1);
    }

    // A fixed space before the first item moves it from the bar's margin; a negative one pulls
    // it to the edge, and no further.
    void fixedSpaceMovesTheEdgeItemWithinTheBar_data()
    {
        QTest::addColumn<bool>("fromRight");
        QTest::addColumn<qreal>("space");
        QTest::addColumn<qreal>("gap"); // between the item and its edge of the bar
        // The default gap from the edge is 8. A fixed space of 10 makes it 18 and −4 makes it 4.
        // −16 would give −8, but the item stops at the edge, at 0.
        QTest::newRow("right, none") << true << 0.0 << 8.0;
        QTest::newRow("right, positive") << true << 10.0 << 18.0;
        QTest::newRow("right, negative") << true << -4.0 << 4.0;
        QTest::newRow("right, past the edge") << true << -16.0 << 0.0;
        QTest::newRow("left, past the edge") << false << -16.0 << 0.0;
    }

    void fixedSpaceMovesTheEdgeItemWithinTheBar()
    {
        QFETCH(bool, fromRight);
        QFETCH(qreal, space);
        QFETCH(qreal, gap);
        NavigationController *nav = showNavigation();
        NavigationItem *item = nav->topViewController()->navigationItem();
        auto *view = new View;
        view->setFrame(QRectF(0, 0, 44, 44));
        auto *button = BarButtonItem::withCustomView(view);
        const QList<BarButtonItem *> items{BarButtonItem::fixedSpace(space), button};
        if (fromRight)
            item->setRightBarButtonItems(items, false);
        else
            item->setLeftBarButtonItems(items, false);
        NavigationBar *bar = nav->navigationBar();
        const QRectF frame = bar->frameForItem(button);
        // The gap is measured from the edge the items start from: the right edge for right items,
        // the left edge for left items.
        QCOMPARE(fromRight ? bar->width() - frame.right() : frame.left(), gap);
    }

    void toolbarHidesAndFindsItsViewByTag()
    {
        NavigationController *nav = showNavigation();
        QVERIFY(nav->isToolbarHidden());
        auto *dock = new View;
        dock->setTag(313370);
        nav->toolbar()->addSubview(dock);
        QCOMPARE(nav->toolbar()->viewWithTag(313370), dock);
        QCOMPARE(nav->toolbar()->viewWithTag(1), nullptr);

        nav->setToolbarHidden(false, true);
        QVERIFY(nav->toolbar()->isVisible());
        // The shown toolbar sits along the bottom of the 320×568 window, 44 high, and the top
        // screen's bottom guide becomes 44.
        QCOMPARE(nav->toolbar()->frame(), QRectF(0, 568 - 44, 320, 44));
        QCOMPARE(nav->topViewController()->bottomLayoutGuideLength(), 44.0);
        nav->setToolbarHidden(true, true);
        QVERIFY(nav->isToolbarHidden());
        QVERIFY(!nav->toolbar()->isVisible());
    }

    void toolbarShownAgainDuringItsHideStaysShown()
    {
        NavigationController *nav = showNavigation();
        Animation::setInstant(false);
        nav->setToolbarHidden(false, false);
        nav->setToolbarHidden(true, true);
        // The show starts while the animated hide is still running; the later call must win once
        // both slides are over.
        nav->setToolbarHidden(false, true);
        QTest::qWait(300); // both slides have ended
        QVERIFY(nav->toolbar()->isVisible());
    }

    // A translucent bar leaves the content's size alone when it comes or goes; the screen
    // on top lays out again all the same, so that its content follows the bar.
    void contentFollowsTranslucentBars_data()
    {
        QTest::addColumn<bool>("toolbar"); // else the navigation bar
        QTest::newRow("toolbar") << true;
        QTest::newRow("navigation bar") << false;
    }
    void contentFollowsTranslucentBars()
    {
        QFETCH(bool, toolbar);
        auto *screen = new InsetScreen;
        auto *nav = new NavigationController(screen);
        Application::shared().setRootViewController(nav);
        Application::shared().keyWindow()->show();
        // Both bars are translucent by default, which is the case under test.
        QVERIFY(nav->navigationBar()->isTranslucent() && nav->toolbar()->isTranslucent());
        const auto toggle = [&](bool shown) {
            if (toolbar)
                nav->setToolbarHidden(!shown, true);
            else
                nav->setNavigationBarHidden(!shown, true);
        };
        toggle(true);
        // A translucent bar overlays the content, so the screen's view keeps the full 568 height.
        // Only the guides, and with them the content frame, change.
        QCOMPARE(screen->view()->height(), 568); // the bar lies over the content
        QCOMPARE(screen->content->frame(),
                 toolbar ? QRectF(0, 44, 320, 568 - 44 - 44) : QRectF(0, 44, 320, 568 - 44));
        // Hiding the toolbar frees the bottom 44 while the navigation bar keeps the top inset;
        // hiding the navigation bar gives the content the whole screen.
        toggle(false);
        QCOMPARE(screen->content->frame(),
                 toolbar ? QRectF(0, 44, 320, 568 - 44) : QRectF(0, 0, 320, 568));
    }

    // A screen presented while another slides away (an alert as a modal closes) goes over
    // the presenter and outlives the closing screen, which is deleted at its slide's end.
    void presentDuringADismissSlideSurvivesIt()
    {
        NavigationController *nav = showNavigation();
        Animation::setInstant(false);
        ViewController *root = nav->topViewController();
        QPointer<ViewController> closing = new RecordingController("M", &log);
        root->presentViewController(closing, false);
        // The dismiss slides away, and N is presented from the same root before that slide ends.
        closing->dismissViewController(true);
        QPointer<ViewController> next = new RecordingController("N", &log);
        root->presentViewController(next, false);

        // M must be deleted at the end of its slide without taking N down with it.
        QTRY_VERIFY(closing.isNull());
        QTest::qWait(50); // anything deleted with it is gone by now
        QVERIFY(!next.isNull());
        QCOMPARE(root->presentedViewController(), next.data());
        QCOMPARE(nav->visibleViewController(), next.data());
        QVERIFY(next->view()->isVisible());
    }

    void presentAndDismissModally()
    {
        NavigationController *nav = showNavigation();
        log.clear();
        QPointer<ViewController> modal = new RecordingController("M", &log);
        bool presented = false;
        // The completion has run by the time the call returns.
        nav->topViewController()->presentViewController(modal, true, [&] { presented = true; });
        QVERIFY(presented);
        QCOMPARE(nav->topViewController()->presentedViewController(), modal.data());
        QCOMPARE(nav->visibleViewController(), modal.data());
        // The presented screen covers the whole window, bars included.
        QCOMPARE(modal->view()->size(), QSize(320, 568));
        QCOMPARE(log, (QStringList{"M:load", "A:willDisappear", "M:willAppear", "A:didDisappear",
                                   "M:didAppear"}));

        log.clear();
        modal->dismissViewController(true);
        QCOMPARE(log,
                 (QStringList{"M:willDisappear", "A:willAppear", "M:didDisappear", "A:didAppear"}));
        QCOMPARE(nav->topViewController()->presentedViewController(), nullptr);
        QTRY_VERIFY(modal.isNull());
    }

    void pagerTurnsThroughItsPagesAndReportsEachTurn()
    {
        Pages source;
        auto *pager = new PageViewController;
        for (const char *name : {"P0", "P1"})
            source.pages.append(new RecordingController(name, &log));
        pager->setDataSource(&source);
        auto *nav = new NavigationController(pager);
        Application::shared().setRootViewController(nav);
        Application::shared().keyWindow()->show();
        // The first page is set without animation, so only P0's hooks are logged.
        pager->setPage(source.pages[0], PageViewController::Direction::Forward, false);
        QCOMPARE(log, (QStringList{"P0:load", "P0:willAppear", "P0:didAppear"}));

        // Turning returns whether a neighbouring page exists. With two pages the second forward
        // turn fails and reports no finished turn, which is why finishedAt has two entries.
        QVERIFY(pager->turnForward());
        QCOMPARE(pager->currentPage(), source.pages[1]);
        QVERIFY(!pager->turnForward()); // no page after the last
        QVERIFY(pager->turnBackward());
        QCOMPARE(source.finishedAt, (QList<int>{1, 0}));
        QVERIFY(log.contains("P1:didAppear") && log.contains("P1:didDisappear"));
        qDeleteAll(source.pages);
    }

    // Drags across a page, as the window delivers them to the widget under the pointer: one
    // that goes sideways turns the page even where a button took the press, and the button
    // neither stays pressed nor reports a tap; a press and release without a drag is the
    // button's tap.
    void dragsTurnPagesWhateverTookThePress_data()
    {
        QTest::addColumn<bool>("onButton"); // else the page's blank lower half
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("shownPage");
        QTest::addColumn<int>("taps");
        QTest::addColumn<QList<bool>>("turns"); // completed or given up, as reported
        // Each drag starts on page 1. A 200-point drag left shows page 2 and one right shows page
        // 0; a 60-point drag is given up and reported as false.
        for (bool onButton : {true, false}) {
            const QByteArray where = onButton ? "button" : "blank space";
            QTest::newRow(where + ": forward")
                << onButton << -200 << 0 << 2 << 0 << QList<bool>{true};
            QTest::newRow(where + ": back") << onButton << 200 << 0 << 0 << 0 << QList<bool>{true};
            QTest::newRow(where + ": given up short")
                << onButton << -60 << 0 << 1 << 0 << QList<bool>{false};
            QTest::newRow(where + ": sideways with some wobble")
                << onButton << -200 << 30 << 2 << 0 << QList<bool>{true};
        }
        // These rows must not turn the page. A 3,2 jitter is below the drag distance, and a drag
        // that goes more vertical than sideways first stays with the button, so each ends as one
        // tap.
        QTest::newRow("button: tap") << true << 0 << 0 << 1 << 1 << QList<bool>{};
        QTest::newRow("button: a jitter below the drag distance is a tap")
            << true << 3 << 2 << 1 << 1 << QList<bool>{};
        QTest::newRow("button: a drag up or down first stays the button's")
            << true << -30 << -60 << 1 << 1 << QList<bool>{};
    }
    void dragsTurnPagesWhateverTookThePress()
    {
        QFETCH(bool, onButton);
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(int, shownPage);
        QFETCH(int, taps);
        QFETCH(QList<bool>, turns);
        Pages source;
        for (const char *name : {"P0", "P1", "P2"})
            source.pages.append(new ButtonPage(name));
        const auto deletePages = qScopeGuard([&] { qDeleteAll(source.pages); });
        auto *pager = new PageViewController;
        pager->setDataSource(&source);
        auto *nav = new NavigationController(pager);
        nav->setNavigationBarHidden(true, false);
        Application::shared().setRootViewController(nav);
        Window *window = Application::shared().keyWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        pager->setPage(source.pages[1], PageViewController::Direction::Forward, false);
        Button *button = static_cast<ButtonPage *>(source.pages[1])->button;
        QSignalSpy tapped(button, &Button::tapped);

        // Left drags start at x 260 and right drags at 60, so a 200-point drag ends at 60 or 260,
        // still inside the 320-wide window.
        const QPoint start(dx > 0 ? 60 : 260, onButton ? 100 : 400);
        QWindow *handle = window->windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        if (onButton)
            QVERIFY(button->isHighlighted());
        // The move goes in six integer steps: dx −200 and dy 30 give (−33, 5) first and (−200, 30)
        // last, so the pager sees a gradual drag.
        constexpr int steps = 6;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(handle, start + QPoint(dx * i / steps, dy * i / steps));
        // Mirrors the takeover rule the rows assume: more than 10 points sideways and more
        // sideways than vertical. The jitter and vertical-first rows fail it and keep the
        // highlight until release.
        if (onButton && std::abs(dx) > 10 && std::abs(dx) > std::abs(dy))
            QVERIFY(!button->isHighlighted()); // the swipe took it over before the release
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(dx, dy));

        QTRY_COMPARE(pager->currentPage(), source.pages[shownPage]);
        QCOMPARE(tapped.count(), taps);
        QVERIFY(!button->isHighlighted());
        // Reported turns must match exactly; taps and turns never both happen in one gesture.
        QCOMPARE(source.completedTurns, turns);
    }

    void guardedCallbackDoesNothingOnceTheScreenIsGone()
    {
        auto *screen = new RecordingController("G", &log);
        int calls = 0;
        // The wrapped callback forwards its calls while the screen exists and does nothing after
        // it is deleted, so calls stays at 1.
        auto callback = screen->guarded([&calls](int amount) { calls += amount; });
        callback(1);
        delete screen;
        callback(1);
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
