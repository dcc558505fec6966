/*
 * Shows one settings list, chosen by a type number, in a node table, and acts as that table's data
 * source. viewDidLoad parents the table to the view and calls populate. populate builds the rows
 * on the global queue and hands the finished model back to the screen, which reloads the table and
 * emits rowsShown. Rows become cells by matching their cell identifier against each known cell
 * type. Selecting a row runs the action stored in its model, which may push another settings
 * screen or a content screen, or open the sign-out sheet.
 */
#include "View/Settings/SettingsViewController.h"

#include "Platform/Core/Dispatch.h"
#include "Platform/UI/NavigationController.h"
#include "Services/Brand/BrandService.h"
#include "View/Settings/SettingsAboutCell.h"
#include "View/Settings/SettingsAboutItemBuilder.h"
#include "View/Settings/SettingsButtonCell.h"
#include "View/Settings/SettingsContentController.h"
#include "View/Settings/SettingsDividerCell.h"
#include "View/Settings/SettingsHeaderCell.h"
#include "View/Settings/SettingsPrimaryItemBuilder.h"
#include "View/Settings/SettingsSignOut.h"
#include "View/Settings/SettingsStandardCell.h"
#include "View/Settings/SettingsSwitchCell.h"
#include "View/Settings/SettingsVersionHistoryItemBuilder.h"

#include <QPointer>

namespace {

// 0 is the primary list, 1 is about and 2 is version history. Any other type gets no builder and
// therefore an empty list.
std::unique_ptr<SettingsItemBuilder> builderForType(uint type)
{
    switch (type) {
    case 0:
        return std::make_unique<SettingsPrimaryItemBuilder>();
    case 1:
        return std::make_unique<SettingsAboutItemBuilder>();
    case 2:
        return std::make_unique<SettingsVersionHistoryItemBuilder>();
    default:
        return nullptr;
    }
}

template <typename Cell, typename Model>
std::shared_ptr<pt::CellNode> makeCell(const pt::RowItem &item)
{
    // A different identifier returns null so that nodeForItem moves on to the next cell type.
    if (item.cellIdentifier != Cell::cellIdentifier())
        return nullptr;
    // A row whose data is not the cell's model gets an empty cell rather than a guess.
    if (item.data.metaType() != QMetaType::fromType<Model>())
        return std::make_shared<pt::CellNode>();
    return std::make_shared<Cell>(item.data.value<Model>());
}

// The action of a row's model; the switch's action is the switch's alone.
SettingsAction actionOf(const QVariant &data)
{
    if (data.metaType() == QMetaType::fromType<SettingsHeaderCellModel>())
        return data.value<SettingsHeaderCellModel>().action;
    if (data.metaType() == QMetaType::fromType<SettingsButtonCellModel>())
        return data.value<SettingsButtonCellModel>().action;
    if (data.metaType() == QMetaType::fromType<SettingsStandardCellModel>())
        return data.value<SettingsStandardCellModel>().action;
    if (data.metaType() == QMetaType::fromType<SettingsAboutCellModel>())
        return data.value<SettingsAboutCellModel>().action;
    if (data.metaType() == QMetaType::fromType<SettingsDividerCellModel>())
        return data.value<SettingsDividerCellModel>().action;
    return {};
}

} // namespace

// The table is created and owned here until viewDidLoad. reloadData runs while the model is still
// empty, so the table starts with no rows.
SettingsViewController::SettingsViewController(uint type, QObject *parent)
    : pt::ViewController(parent), m_type(type), m_ownedTable(std::make_unique<pt::NodeTableView>()),
      m_tableView(m_ownedTable.get())
{
    setObjectName(QStringLiteral("SettingsViewController"));
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setSynchronous(true);
    m_tableView->setDataSource(this);
    m_tableView->reloadData();
}

SettingsViewController::~SettingsViewController()
{
    // After viewDidLoad the view owns the table, so the table is detached from this controller
    // before the controller is gone.
    if (m_tableView)
        m_tableView->setDataSource(nullptr);
}

void SettingsViewController::viewDidLoad()
{
    // Once parented, the view deletes the table, so the unique_ptr must give it up to avoid a
    // second delete.
    m_tableView->setParent(view());
    m_ownedTable.release(); // the view owns the table now
    m_tableView->show();
    // The list is built once, when the view loads.
    populate();
}

void SettingsViewController::viewWillAppear(bool animated)
{
    BrandService::shared().themeNavigationAnimated(navigationController(), animated);
    switch (m_type) {
    case 0:
        setTitle(QStringLiteral("Settings"));
        break;
    case 1:
        setTitle(QStringLiteral("About"));
        break;
    case 2:
        setTitle(QStringLiteral("Version History"));
        break;
    // Unknown types keep whatever title the screen already has.
    default:
        break;
    }
    m_tableView->setBackgroundColor(QColor(0xee, 0xee, 0xee));
}

void SettingsViewController::viewWillLayoutSubviews()
{
    m_tableView->setGeometry(view()->rect());
    // The table lies under the bars, as a list does; its rows start below them.
    m_tableView->setContentInsets(
        QMarginsF(0, topLayoutGuideLength(), 0, bottomLayoutGuideLength()));
}

void SettingsViewController::populate()
{
    // The worker gets only a guarded pointer and a copy of the type. handOver receives the pointer
    // back together with the finished model.
    QPointer<SettingsViewController> self(this);
    const uint type = m_type;
    pt::Dispatch::global([self, type] {
        const std::unique_ptr<SettingsItemBuilder> builder = builderForType(type);
        // With no builder, the model is empty.
        const pt::RowDataModel model(builder ? builder->items() : QList<pt::RowItem>());
        pt::Dispatch::handOver(self, [model](SettingsViewController &screen) {
            // The model is replaced before reloadData so that the table reads the new rows.
            screen.m_model = model;
            screen.m_tableView->reloadData();
            Q_EMIT screen.rowsShown();
        });
    });
}

int SettingsViewController::numberOfRows(pt::NodeTableView *, int section)
{
    return m_model.rowCount(section);
}

pt::NodeBlock SettingsViewController::nodeBlockForRow(pt::NodeTableView *,
                                                      const pt::IndexPath &path)
{
    const pt::RowItem item = m_model.item(path);
    // The block captures a copy of the row, so it does not depend on the model at the moment it
    // runs.
    return [item] { return nodeForItem(item); };
}

std::shared_ptr<pt::CellNode> SettingsViewController::nodeForItem(const pt::RowItem &item)
{
    std::shared_ptr<pt::CellNode> node;
    // The first cell type whose identifier matches wins, even when it returns a plain cell because
    // the model is of the wrong type.
    for (auto make : {&makeCell<SettingsHeaderCell, SettingsHeaderCellModel>,
                      &makeCell<SettingsStandardCell, SettingsStandardCellModel>,
                      &makeCell<SettingsButtonCell, SettingsButtonCellModel>,
                      &makeCell<SettingsDividerCell, SettingsDividerCellModel>,
                      &makeCell<SettingsSwitchCell, SettingsSwitchCellModel>,
                      &makeCell<SettingsAboutCell, SettingsAboutCellModel>}) {
        if ((node = make(item)))
            return node;
    }
    // An unknown identifier gets an empty plain cell.
    return std::make_shared<pt::CellNode>();
}

bool SettingsViewController::shouldHighlightRow(pt::NodeTableView *, const pt::IndexPath &path)
{
    const pt::RowItem &item = m_model.item(path);
    // Buttons always highlight and standard rows highlight when their model allows it. Every other
    // row never highlights.
    if (item.cellIdentifier == SettingsButtonCell::cellIdentifier())
        return true;
    if (item.cellIdentifier == SettingsStandardCell::cellIdentifier())
        return item.data.value<SettingsStandardCellModel>().shouldAllowSelection;
    return false;
}

void SettingsViewController::didSelectRow(pt::NodeTableView *table, const pt::IndexPath &path)
{
    // The selection is cleared before the action runs with this screen.
    table->deselectRow(path, true);
    if (const SettingsAction action = actionOf(m_model.item(path).data))
        action(this);
}

void SettingsViewController::pushSettings(uint type)
{
    if (pt::NavigationController *navigation = navigationController())
        navigation->pushViewController(std::make_unique<SettingsViewController>(type), true);
}

void SettingsViewController::pushContent(const QString &title, const QString &content)
{
    if (pt::NavigationController *navigation = navigationController())
        navigation->pushViewController(std::make_unique<SettingsContentController>(title, content),
                                       true);
}

void SettingsViewController::confirmSignOut()
{
    SettingsSignOut::confirm(this);
}
