#include "NodeFixtures.h"
#include "Platform/UI/Indicators.h"
#include "Platform/UI/Nodes/ViewNode.h"
#include "Platform/UI/Screen.h"
#include "Support/AccessibilityAudit.h"

#include <QAccessible>
#include <QTest>

using namespace pt;
using namespace pt::test;

namespace {

// A settings-like row: its text and a switch at the right.
class TextAndSwitchCell : public CellNode
{
public:
    explicit TextAndSwitchCell(const QString &text)
    {
        title = std::make_shared<TextNode>();
        title->setAttributedText(markdown(text));
        toggle = std::make_shared<ViewNode>([] { return new Switch; });
        addSubnode(title);
        addSubnode(toggle);
    }
    std::shared_ptr<TextNode> title;
    std::shared_ptr<ViewNode> toggle;

protected:
    QSizeF calculateSizeThatFits(const QSizeF &constrained) override
    {
        title->measure(QSizeF(constrained.width() - 90, constrained.height()));
        return {constrained.width(), 60};
    }
    void layout() override
    {
        title->setFrame(QRectF(QPointF(10, 10), title->calculatedSize()));
        toggle->setFrame(QRectF(254, 14.5, 51, 31));
    }
};

class SwitchRowSource : public NodeTableDataSource
{
public:
    int numberOfRows(NodeTableView *, int) override { return 1; }
    NodeBlock nodeBlockForRow(NodeTableView *, const IndexPath &) override
    {
        return [] { return std::make_shared<TextAndSwitchCell>("Allow cellular downloads"); };
    }
    bool shouldHighlightRow(NodeTableView *, const IndexPath &) override { return false; }
};

// The table shown at phone size with every row committed.
bool show(NodeTableView &table, NodeTableDataSource &source)
{
    table.resize(320, 568);
    table.setDataSource(&source);
    table.show();
    table.reloadData();
    return table.waitUntilAllUpdatesAreCommitted();
}

} // namespace

// The node table as a screen reader meets it: a list of its rows, each named by its texts and
// pressed like a tap where it can be selected.
class TestNodeAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Screen::main().reset(); }

    void rowsAreListItemsNamedByTheirTexts()
    {
        TextRowsSource source;
        source.rows = {"About", "Locked"};
        source.notSelectable = {"Locked"};
        NodeTableView table;
        QVERIFY(show(table, source));

        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&table);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), 2);
        QAccessibleInterface *about = list->child(0);
        QCOMPARE(about->object(), table.viewForRow({0, 0}));
        QCOMPARE(about->role(), QAccessible::ListItem);
        QCOMPARE(about->text(QAccessible::Name), QStringLiteral("About"));
        QCOMPARE(about->parent()->object(), &table);
        QCOMPARE(list->indexOfChild(about), 0);

        about->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(source.events,
                 QStringList({"highlight:About", "unhighlight:About", "select:About"}));
        QVERIFY(about->state().selected);

        QAccessibleInterface *locked = list->child(1);
        QVERIFY(locked->actionInterface()->actionNames().isEmpty());
        QVERIFY(!locked->state().selectable);
    }

    // Rows far below the visible part have no widget yet; a screen reader still finds each
    // by its texts, and pressing one brings it on screen and taps it.
    void rowsWithoutWidgetsAreChildrenToo()
    {
        TextRowsSource source;
        for (int i = 1; i <= 300; ++i)
            source.rows.append(QStringLiteral("Row %1").arg(i));
        NodeTableView table;
        QVERIFY(show(table, source));
        QVERIFY(!table.viewForRow({0, 280}));

        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&table);
        QCOMPARE(list->childCount(), 300);
        QAccessibleInterface *far = list->child(280);
        QVERIFY(far && !far->object());
        QCOMPARE(far->role(), QAccessible::ListItem);
        QCOMPARE(far->text(QAccessible::Name), QStringLiteral("Row 281"));
        QCOMPARE(far->parent()->object(), &table);
        QCOMPARE(list->indexOfChild(far), 280);
        QVERIFY(far->state().selectable);

        far->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(source.events.last(), QStringLiteral("select:Row 281"));
        QWidget *shown = table.viewForRow({0, 280});
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(list->child(280)->object(), shown);
        QCOMPARE(list->indexOfChild(list->child(280)), 280);
        QCOMPARE(table.indexPathForRowAtPoint(table.rectForRow({0, 280}).center()),
                 std::optional<IndexPath>(IndexPath{0, 280}));
    }

    // A switch in a row is named by the row it sits in, so a screen reader says what it
    // switches.
    void aSwitchInARowTakesTheRowsName()
    {
        SwitchRowSource source;
        NodeTableView table;
        QVERIFY(show(table, source));
        auto *row = dynamic_cast<TextAndSwitchCell *>(table.nodeForRow({0, 0}));
        auto *toggle = qobject_cast<Switch *>(row->toggle->view());
        QVERIFY(toggle);
        QAccessibleInterface *control = QAccessible::queryAccessibleInterface(toggle);
        QCOMPARE(control->role(), QAccessible::CheckBox);
        QCOMPARE(control->text(QAccessible::Name), QStringLiteral("Allow cellular downloads"));
        QVERIFY2(accessibilityProblems(&table).isEmpty(),
                 qPrintable(accessibilityProblems(&table).join('\n')));
    }
};

QTEST_MAIN(TestNodeAccessibility)
#include "tst_nodeaccessibility.moc"
