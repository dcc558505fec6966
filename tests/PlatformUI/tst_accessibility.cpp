/*
 * Checks how the platform's widgets present themselves through Qt's accessibility layer: the role,
 * name, states, actions and children each control reports, and that invoking an action has the
 * same effect as a tap. Small helpers wrap QAccessible lookups for an object, and two local data
 * sources supply table rows and pager pages. Each test starts from init, which resets the shared
 * UI and alert history, then builds its widgets and queries their interfaces, usually after
 * showing them so visibility states are real. The data-driven tests pair a _data slot that adds
 * rows with a slot that fetches them.
 */
#include "Platform/UI/Accessibility/Accessibility.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Indicators.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ListView.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PageViewController.h"
#include "Platform/UI/ProgressHud.h"
#include "Platform/UI/TextField.h"
#include "Support/AccessibilityAudit.h"
#include "UiTestSupport.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace pt;

namespace {

// Looks up the interface Qt's accessibility layer provides for the object; the other helpers build
// on it.
QAccessibleInterface *iface(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QString nameOf(QObject *object)
{
    return iface(object)->text(QAccessible::Name);
}

// Yields an empty list for objects without an action interface, which is what the label, activity
// and progress rows expect.
QStringList actionsOf(QObject *object)
{
    QAccessibleActionInterface *actions = iface(object)->actionInterface();
    return actions ? actions->actionNames() : QStringList();
}

// Unlike actionsOf, expects the object to have an action interface.
void perform(QObject *object, const QString &action)
{
    iface(object)->actionInterface()->doAction(action);
}

// Collects children in index order as the accessible interface reports them, not as the widget
// tree holds them, so objects left out, such as an unlabelled image, do not appear.
QList<QAccessibleInterface *> childrenOf(QObject *object)
{
    QList<QAccessibleInterface *> children;
    QAccessibleInterface *node = iface(object);
    for (int i = 0; i < node->childCount(); ++i)
        children.append(node->child(i));
    return children;
}

const QString kPress = QAccessibleActionInterface::pressAction();
const QString kToggle = QAccessibleActionInterface::toggleAction();
// A one-character title with no readable text; the tests expect a button showing only this to
// report an empty name.
const QString kIconGlyph = QString(QChar(0xE900));

// Rows with a title each (three unless told); the third cannot be selected.
class Rows : public ListViewDataSource
{
public:
    // Rows passed to didSelectItem, in order, so a test can check that a press selected exactly
    // one row.
    QList<IndexPath> selected;
    // Set before reloadData; rowsOutOfViewStayChildren raises it to 200 so most rows have no cell.
    int count = 3;

    int numberOfItems(ListView *, int) override { return count; }
    // Every row gets the same duration label, so row index 1 is named "Class 2, 45 min".
    ListCell *cellForItem(ListView *view, const IndexPath &path) override
    {
        ListCell *cell = view->dequeueReusableCell(QStringLiteral("row"));
        cell->setObjectName(QStringLiteral("rowCell"));
        // A cell handed back for another row already has its labels.
        auto *title = cell->findChild<Label *>(QStringLiteral("titleLabel"));
        // Without this check a reused cell would gain another title and duration label each time
        // it is handed out, and the row's name would repeat them.
        if (!title) {
            title = new Label(QString(), cell);
            title->setObjectName(QStringLiteral("titleLabel"));
            new Label(QStringLiteral("45 min"), cell);
        }
        title->setText(QStringLiteral("Class %1").arg(path.row + 1));
        return cell;
    }
    // Row index 2 refuses highlighting; the tests expect such a row to have no press action and
    // not be selectable.
    bool shouldHighlightItem(ListView *, const IndexPath &path) override { return path.row != 2; }
    void didSelectItem(ListView *, const IndexPath &path) override { selected.append(path); }
};

// Pages named "Routine 1" to "Routine 3".
class Pages : public PageViewDataSource
{
public:
    // The pages are parented to owner, so Qt deletes them along with it.
    explicit Pages(QObject *owner)
    {
        for (int i = 1; i <= 3; ++i) {
            auto *page = new ViewController(owner);
            page->setObjectName(QStringLiteral("routinePage"));
            page->setTitle(QStringLiteral("Routine %1").arg(i));
            pages.append(page);
        }
    }
    // Returns null for the first page and for a page not in the list, since indexOf then gives -1
    // and -1 is not above 0.
    ViewController *pageBefore(PageViewController *, ViewController *page) override
    {
        const qsizetype index = pages.indexOf(page);
        return index > 0 ? pages.at(index - 1) : nullptr;
    }
    ViewController *pageAfter(PageViewController *, ViewController *page) override
    {
        const qsizetype index = pages.indexOf(page);
        // The index >= 0 test stops an unknown page (-1) from mapping to the first page; for the
        // last page, index 2, 3 < 3 fails and null is returned.
        return index >= 0 && index + 1 < pages.size() ? pages.at(index + 1) : nullptr;
    }
    QList<ViewController *> pages;
};

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test slot; resetUi is called with its default, so instant animation is on.
    void init()
    {
        pt::test::resetUi();
        AlertRecorder::clearHistory();
    }

    // What the member sees names a control; the outlet name never does.
    void controlsHaveTheirRoleNameAndAction_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("button") << "button" << int(QAccessible::PushButton) << "Sign in"
                                << QStringList{kPress};
        // The glyph alone gives no name; the next row shows that Accessibility::setLabel supplies
        // one.
        QTest::newRow("icon-only button")
            << "icon button" << int(QAccessible::PushButton) << "" << QStringList{kPress};
        QTest::newRow("icon-only button with its meaning")
            << "labelled icon button" << int(QAccessible::PushButton) << "Settings"
            << QStringList{kPress};
        QTest::newRow("label") << "label" << int(QAccessible::StaticText) << "E-mail"
                               << QStringList{};
        // The expected name is the attached caption label's text, not anything the switch shows
        // itself.
        QTest::newRow("captioned switch") << "switch" << int(QAccessible::CheckBox)
                                          << "Allow cellular downloads" << QStringList{kToggle};
        QTest::newRow("activity") << "activity" << int(QAccessible::Animation) << ""
                                  << QStringList{};
        QTest::newRow("progress") << "progress" << int(QAccessible::ProgressBar) << ""
                                  << QStringList{};
    }

    void controlsHaveTheirRoleNameAndAction()
    {
        QFETCH(QString, kind);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(QStringList, actions);
        View root;
        // The caption is made for every row but attached only to the switch, so the other controls
        // must not take their name from this sibling.
        auto *caption = new Label(QStringLiteral("Allow cellular downloads"), &root);
        QWidget *control = nullptr;
        if (kind == "button") {
            control = new Button(QStringLiteral("Sign in"), &root);
        } else if (kind == "icon button" || kind == "labelled icon button") {
            control = new Button(kIconGlyph, &root);
            if (kind == "labelled icon button")
                Accessibility::setLabel(control, QStringLiteral("Settings"));
        } else if (kind == "label") {
            control = new Label(QStringLiteral("E-mail"), &root);
        } else if (kind == "switch") {
            control = new Switch(&root);
            Accessibility::setCaption(control, caption);
        } else if (kind == "activity") {
            control = new ActivityIndicator(&root);
        } else {
            control = new ProgressView(&root);
        }
        // Set after construction so any fallback to the object name would show up as "outletName"
        // and fail the name check.
        control->setObjectName(QStringLiteral("outletName"));
        QCOMPARE(int(iface(control)->role()), role);
        QCOMPARE(nameOf(control), name);
        QCOMPARE(actionsOf(control), actions);
        // Zero children holds for every row, including the button, whose title is drawn inside it.
        QCOMPARE(iface(control)->childCount(), 0); // a button's title label is part of it
    }

    void pressingAndTogglingDoWhatATapDoes()
    {
        View root;
        root.resize(200, 200);
        auto *button = new Button(QStringLiteral("Next"), &root);
        auto *control = new Switch(&root);
        // Shown so the widgets are visible; hidden, a button reports invisible and ignores its
        // press, as statesFollowTheWidget checks.
        root.show();
        QSignalSpy tapped(button, &Button::tapped);
        QSignalSpy toggled(control, &Switch::valueChanged);

        perform(button, kPress);
        perform(control, kToggle);
        QCOMPARE(tapped.count(), 1);
        QCOMPARE(toggled.count(), 1);
        // The first toggle turns the switch on and the second turns it off, so the action flips
        // the state each time rather than setting it.
        QVERIFY(iface(control)->state().checked);
        perform(control, kToggle);
        QVERIFY(!iface(control)->state().checked);
    }

    // A control the member cannot touch reports so, and its action does nothing.
    void statesFollowTheWidget_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("invisible");
        QTest::newRow("disabled") << "disabled" << true << false;
        // Turning off user interaction must report as disabled, the same as setEnabled(false).
        QTest::newRow("takes no touches") << "no touches" << true << false;
        QTest::newRow("hidden") << "hidden" << false << true;
    }

    void statesFollowTheWidget()
    {
        QFETCH(QString, change);
        QFETCH(bool, disabled);
        QFETCH(bool, invisible);
        View root;
        root.resize(200, 200);
        auto *button = new Button(QStringLiteral("Sign in"), &root);
        root.show();
        // Checked before the change so the disabled state read below is known to come from it.
        QVERIFY(!iface(button)->state().disabled);
        QSignalSpy tapped(button, &Button::tapped);
        if (change == "disabled")
            button->setEnabled(false);
        else if (change == "no touches")
            button->setUserInteractionEnabled(false);
        else
            button->hide();
        QCOMPARE(bool(iface(button)->state().disabled), disabled);
        QCOMPARE(bool(iface(button)->state().invisible), invisible);
        // In all three rows the press must not emit tapped.
        perform(button, kPress);
        QCOMPARE(tapped.count(), 0);
    }

    void buttonStatesAndNamesFollowTheButton()
    {
        Button button(QStringLiteral("Sync"));
        button.setSelected(true);
        QVERIFY(iface(&button)->state().selected);
        button.setTitle(QStringLiteral("Syncing"));
        QCOMPARE(nameOf(&button), QStringLiteral("Syncing"));
        ActivityIndicator spinner;
        QVERIFY(!iface(&spinner)->state().busy);
        spinner.startAnimating();
        QVERIFY(iface(&spinner)->state().busy);
        // The progress of what the button started sits inside it: the button's only child (its
        // title is its name, no child).
        new View(&button); // a drawing inside the button is part of its picture
        // The plain View added above is not counted, so the progress view is child 0 and the count
        // is 1.
        auto *progress = new ProgressView(&button);
        progress->setProgress(0.25f);
        QAccessibleValueInterface *value = iface(progress)->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toDouble(), 0.25);
        QCOMPARE(value->maximumValue().toDouble(), 1.0);
        // 0.25 on the 0-to-1 range is read back as the text "25%".
        QCOMPARE(iface(progress)->text(QAccessible::Value), QStringLiteral("25%"));
        QCOMPARE(iface(&button)->childCount(), 1);
        QCOMPARE(iface(&button)->child(0)->object(), progress);
        QCOMPARE(iface(&button)->indexOfChild(iface(progress)), 0);
        // Parent and index lookups must agree with the child list in both directions.
        QCOMPARE(iface(progress)->parent()->object(), &button);
    }

    // A field is the editor inside it: named by its caption (or placeholder), never by its
    // outlet; a secure field is a protected one that keeps its text to itself.
    void textFieldsAreNamedEditableText_data()
    {
        QTest::addColumn<bool>("captioned");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<QString>("name");
        QTest::newRow("captioned") << true << false << "E-mail";
        QTest::newRow("placeholder only") << false << false << "you@example.com";
        QTest::newRow("captioned password") << true << true << "E-mail";
    }

    void textFieldsAreNamedEditableText()
    {
        QFETCH(bool, captioned);
        QFETCH(bool, secure);
        QFETCH(QString, name);
        View root;
        // The caption starts as "Mail" and is renamed after it is attached, so the expected
        // "E-mail" proves the field follows later caption changes.
        auto *caption = new Label(QStringLiteral("Mail"), &root);
        auto *field = new TextField(&root);
        field->setObjectName(QStringLiteral("emailField"));
        field->setPlaceholder(QStringLiteral("you@example.com"));
        field->setSecureTextEntry(secure);
        if (captioned) {
            Accessibility::setCaption(field, caption);
            caption->setText(QStringLiteral("E-mail")); // a caption's change reaches the field
        }
        root.show();
        // Typed into the inner editor, the object whose interface the checks below read.
        QTest::keyClicks(field->editor(), "s3cret");

        QAccessibleInterface *editor = iface(field->editor());
        QCOMPARE(editor->role(), QAccessible::EditableText);
        QCOMPARE(editor->text(QAccessible::Name), name);
        QCOMPARE(bool(editor->state().passwordEdit), secure);
        QVERIFY(editor->editableTextInterface());
        QAccessibleTextInterface *text = editor->textInterface();
        QVERIFY(text);
        // A secure field must not reveal the typed text through the text interface or the Value
        // text; a plain field shows it in both.
        QCOMPARE(text->text(0, text->characterCount()).contains("s3cret"), !secure);
        QCOMPARE(editor->text(QAccessible::Value).contains("s3cret"), !secure);
    }

    void typingThroughTheEditableTextInterfaceReachesTheField()
    {
        TextField field;
        field.show();
        QSignalSpy changed(&field, &TextField::textChanged);
        QAccessibleInterface *editor = iface(field.editor());
        // Inserted at offset 0 of the empty editor; the field's text and its textChanged signal
        // must both see it, with more than one emission allowed.
        editor->editableTextInterface()->insertText(0, QStringLiteral("demo@pulsetide.test"));
        QCOMPARE(field.text(), QStringLiteral("demo@pulsetide.test"));
        QVERIFY(changed.count() >= 1);
    }

    // Pictures count only when a screen said what they mean.
    void decorativeImagesAreLeftOut()
    {
        View root;
        auto *decoration = new ImageView(&root);
        auto *meaningful = new ImageView(&root);
        Accessibility::setLabel(meaningful, QStringLiteral("Class artwork"));
        auto *label = new Label(QStringLiteral("Core"), &root);
        QList<QObject *> objects;
        // Only the labelled image and the label come out; the unlabelled image still has an
        // interface, with role Client, but is skipped as a child.
        for (QAccessibleInterface *child : childrenOf(&root))
            objects.append(child->object());
        QCOMPARE(objects, (QList<QObject *>{meaningful, label}));
        QCOMPARE(iface(meaningful)->role(), QAccessible::Graphic);
        QCOMPARE(iface(decoration)->role(), QAccessible::Client);
    }

    // Rows scrolled away have no cell, yet a screen reader finds every one by its name; its
    // press brings it on screen and taps it.
    void rowsOutOfViewStayChildren()
    {
        Rows rows;
        // With 200 rows in a 400-pixel-high table, row 150 lies far below the viewport, so no cell
        // exists for it.
        rows.count = 200;
        TableView table;
        table.setDataSource(&rows);
        table.resize(320, 400);
        table.show();
        table.reloadData();
        QVERIFY(!table.cellForItem({0, 150}));

        QAccessibleInterface *list = iface(&table);
        QCOMPARE(list->childCount(), 200);
        QAccessibleInterface *far = list->child(150);
        QVERIFY(far && far->isValid());
        // The row has no object because it has no cell, yet it still answers role, name, parent
        // and index.
        QVERIFY(!far->object());
        QCOMPARE(far->role(), QAccessible::ListItem);
        // Row index 150 is titled with row + 1, giving "Class 151", joined to its duration label.
        QCOMPARE(far->text(QAccessible::Name), QStringLiteral("Class 151, 45 min"));
        QCOMPARE(far->parent()->object(), &table);
        QCOMPARE(list->indexOfChild(far), 150);
        // Asking twice returns the same pointer, so callers can compare interfaces by pointer
        // while the rows stay the same.
        QCOMPARE(list->child(150), far); // the same interface until the rows change
        // Its rectangle is where the row would be, below the table's bottom edge in global
        // coordinates.
        QVERIFY(far->rect().top() > table.mapToGlobal(QPoint(0, table.height())).y());
        // Reading the name left no cell behind on screen.
        QVERIFY(!table.cellForItem({0, 150}));

        // Pressing the off-screen row selects it through didSelectItem and creates a visible
        // selected cell, which child 150 then wraps.
        far->actionInterface()->doAction(kPress);
        QCOMPARE(rows.selected, (QList<IndexPath>{{0, 150}}));
        ListCell *shown = table.cellForItem({0, 150});
        QVERIFY(shown && shown->isVisible() && shown->isSelected());
        QCOMPARE(list->child(150)->object(), shown);
        const QRect viewport(table.viewport()->mapToGlobal(QPoint(0, 0)), table.viewport()->size());
        // After the press the row lies inside the viewport in global coordinates, and the
        // viewport's centre point hits a row.
        QVERIFY(viewport.contains(list->child(150)->rect()));
        QCOMPARE(list->childAt(viewport.center().x(), viewport.center().y())->role(),
                 QAccessible::ListItem);
    }

    // A list shows its rows directly; a row is named by its texts and pressing it selects it
    // as a tap does, where it can be selected.
    void listsAndRows()
    {
        Rows rows;
        TableView table;
        table.setObjectName(QStringLiteral("tableView"));
        table.setDataSource(&rows);
        table.resize(320, 400);
        table.show();
        table.reloadData();

        QAccessibleInterface *list = iface(&table);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), 3);
        QAccessibleInterface *second = list->child(1);
        // With only three rows every row has a cell, so the child wraps that cell directly.
        QCOMPARE(second->object(), table.cellForItem({0, 1}));
        QCOMPARE(second->role(), QAccessible::ListItem);
        QCOMPARE(second->text(QAccessible::Name), QStringLiteral("Class 2, 45 min"));
        QCOMPARE(second->parent()->object(), &table);
        QCOMPARE(list->indexOfChild(second), 1);
        QVERIFY(second->state().selectable);

        second->actionInterface()->doAction(kPress);
        QCOMPARE(rows.selected, (QList<IndexPath>{{0, 1}}));
        QVERIFY(second->state().selected);

        // Row index 2 refuses highlighting in Rows, so it has no action names and is not
        // selectable.
        QAccessibleInterface *third = list->child(2);
        QVERIFY(third->actionInterface()->actionNames().isEmpty());
        QVERIFY(!third->state().selectable);
    }

    // Bar items are push buttons named by their title or meaning; the back indicator is "Back".
    void navigationBarItems()
    {
        QStringList log;
        auto *first = new pt::test::RecordingController(QStringLiteral("Discover"), &log);
        auto *second = new pt::test::RecordingController(QStringLiteral("Class"), &log);
        auto *navigation = new NavigationController(first);
        Application::shared().setRootViewController(navigation);
        Application::shared().keyWindow()->show();
        // Pushing second gives the bar a back button leading to first.
        navigation->pushViewController(second, false);
        auto *skip = new BarButtonItem(QStringLiteral("Skip"), second);
        auto *settings = new BarButtonItem(kIconGlyph, second);
        settings->setAccessibilityLabel(QStringLiteral("Settings"));
        auto *share = new BarButtonItem(kIconGlyph, second);
        // share has the same glyph as settings but no label and is disabled, so it is expected to
        // report an empty name and a disabled state.
        share->setEnabled(false);
        bool skipped = false;
        skip->setAction([&] { skipped = true; });
        second->navigationItem()->setRightBarButtonItems({skip, settings, share}, false);
        NavigationBar *bar = navigation->navigationBar();
        bar->layoutIfNeeded();

        QCOMPARE(iface(bar)->role(), QAccessible::ToolBar);
        QStringList names;
        const auto buttons = bar->rightItemWidgets();
        for (QWidget *button : buttons) {
            QCOMPARE(iface(button)->role(), QAccessible::PushButton);
            names << nameOf(button);
        }
        // The expected order is the reverse of the list given to setRightBarButtonItems, so first
        // is share and last is skip.
        QCOMPARE(names, (QStringList{"", "Settings", "Skip"}));
        QVERIFY(iface(buttons.first())->state().disabled);
        perform(buttons.last(), kPress);
        QVERIFY(skipped);

        QWidget *back = bar->backButton();
        QCOMPARE(nameOf(back), QStringLiteral("Back"));
        QCOMPARE(actionsOf(back), QStringList{kPress});
        // The bar's title is expected among its accessible children as static text named after the
        // top controller, "Class".
        bool hasTitle = false;
        for (QAccessibleInterface *child : childrenOf(bar))
            hasTitle = hasTitle || (child->role() == QAccessible::StaticText &&
                                    child->text(QAccessible::Name) == QStringLiteral("Class"));
        QVERIFY(hasTitle);
        perform(back, kPress);
        // Pressing back starts a pop; finishTransition completes it before the top controller is
        // checked.
        navigation->finishTransition();
        QCOMPARE(navigation->topViewController(), first);
    }

    void alertsAreAnnouncedWithTitleMessageAndButtons_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("role");
        // Kinds are stored as ints to match the declared columns; the test casts them back to
        // AlertContent::Kind.
        QTest::newRow("alert") << int(AlertContent::Kind::Alert) << int(QAccessible::AlertMessage);
        QTest::newRow("action sheet")
            << int(AlertContent::Kind::ActionSheet) << int(QAccessible::Dialog);
    }

    void alertsAreAnnouncedWithTitleMessageAndButtons()
    {
        QFETCH(int, kind);
        QFETCH(int, role);
        Application::shared().keyWindow()->show();
        int tapped = -1;
        // The title and message are expected as the alert's Name and Description; the callback
        // receives the index of the pressed button.
        AlertOverlay *alert =
            AlertOverlay::show({AlertContent::Kind(kind),
                                QStringLiteral("Sign-in failed"),
                                QStringLiteral("Check your e-mail address and password."),
                                QStringLiteral("Close"),
                                {QStringLiteral("Try again")}},
                               [&](int index) { tapped = index; });
        QAccessibleInterface *node = iface(alert);
        QCOMPARE(int(node->role()), role);
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Sign-in failed"));
        QCOMPARE(node->text(QAccessible::Description),
                 QStringLiteral("Check your e-mail address and password."));
        QVERIFY(node->state().modal);
        // The alert must pass the same audit checked in auditFindsUnusableControls; on failure the
        // problems are printed one per line.
        QVERIFY2(pt::test::accessibilityProblems(alert).isEmpty(),
                 qPrintable(pt::test::accessibilityProblems(alert).join('\n')));
        // Pressing the button at index 1 must reach the callback with that same index.
        perform(alert->buttonAt(1), kPress);
        QCOMPARE(tapped, 1);
    }

    void progressOverlayIsBusyWithItsText()
    {
        Application::shared().keyWindow()->show();
        ProgressHud *hud = ProgressHud::show(nullptr, QStringLiteral("Please wait"));
        QAccessibleInterface *node = iface(hud);
        QCOMPARE(node->role(), QAccessible::ProgressBar);
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Please wait"));
        QVERIFY(node->state().busy);
        // Its text is the overlay's name, not a separate child, so it reports no children.
        QCOMPARE(node->childCount(), 0);
        hud->dismiss();
    }

    // A pager is a page tab list that turns with the page actions; its page is a page tab
    // named by the page's title.
    void pagerTurnsByItsPageActions()
    {
        PageViewController pager;
        Pages pages(&pager);
        pager.setDataSource(&pages);
        pager.view()->resize(320, 400);
        // The first page is set before showing, so the view has a current page when its interface
        // is read.
        pager.setPage(pages.pages.first(), PageViewController::Direction::Forward, false);
        pager.view()->show();

        QAccessibleInterface *list = iface(pager.view());
        QCOMPARE(list->role(), QAccessible::PageTabList);
        QCOMPARE(iface(pages.pages.first()->view())->role(), QAccessible::PageTab);
        QCOMPARE(nameOf(pages.pages.first()->view()), QStringLiteral("Routine 1"));
        list->actionInterface()->doAction(QAccessibleActionInterface::nextPageAction());
        // QTRY_COMPARE polls, since the page turn may complete after doAction returns.
        QTRY_COMPARE(pager.currentPage(), pages.pages.at(1));
        list->actionInterface()->doAction(QAccessibleActionInterface::previousPageAction());
        QTRY_COMPARE(pager.currentPage(), pages.pages.first());
    }

    // The audit the screen tests and the end-to-end tour run catches the faults it is for.
    void auditFindsUnusableControls()
    {
        View root;
        root.show();
        auto *named = new Button(QStringLiteral("Sign in"), &root);
        Q_UNUSED(named)
        QVERIFY(pt::test::accessibilityProblems(&root).isEmpty());
        auto *icon = new Button(kIconGlyph, &root);
        icon->setObjectName(QStringLiteral("settingsButton"));
        // Qt leaves children added to an already shown parent hidden until show() is called, so
        // each is shown explicitly.
        icon->show();
        auto *outlet = new Button(QStringLiteral("x"), &root);
        // A label that reads like an identifier, "signIn", is still expected to count as no
        // readable name.
        Accessibility::setLabel(outlet, QStringLiteral("signIn"));
        outlet->show();
        auto *posing = new View(&root);
        // A plain View given tab focus is expected to be reported as a control posing as a
        // container.
        posing->setFocusPolicy(Qt::TabFocus);
        posing->show();
        const QStringList problems = pt::test::accessibilityProblems(&root);
        // Problems are expected in the order the widgets were added: icon, outlet, then the
        // focusable view.
        QCOMPARE(problems.size(), 3);
        QVERIFY(problems.at(0).endsWith("no readable name"));
        QVERIFY(problems.at(1).endsWith("no readable name"));
        QVERIFY(problems.at(2).endsWith("a control posing as a container"));
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
