#pragma once

#include "Platform/UI/Nodes/NodeTableView.h"
#include "Platform/UI/RowDataModel.h"
#include "Platform/UI/ViewController.h"

#include <QPointer>
#include <memory>

// The settings (type 0), about (1) and version-history (2) lists. The rows are built once,
// on a worker of the global queue, when the view loads, and shown by a table that draws
// its cells synchronously.
class SettingsViewController : public pt::ViewController, public pt::NodeTableDataSource
{
    Q_OBJECT

public:
    explicit SettingsViewController(uint type, QObject *parent = nullptr);
    ~SettingsViewController() override;

    uint type() const { return m_type; }
    const pt::RowDataModel &model() const { return m_model; }
    pt::NodeTableView *tableView() const { return m_tableView; }

    // Builds the rows for the type off the main thread and shows them.
    void populate();

    // What the rows do.
    void pushSettings(uint type);
    void pushContent(const QString &title, const QString &content);
    // Asks first; a confirmed sign-out makes the welcome screen the whole stack.
    void confirmSignOut();

    // The table's data source and delegate.
    int numberOfRows(pt::NodeTableView *table, int section) override;
    pt::NodeBlock nodeBlockForRow(pt::NodeTableView *table, const pt::IndexPath &path) override;
    bool shouldHighlightRow(pt::NodeTableView *table, const pt::IndexPath &path) override;
    void didSelectRow(pt::NodeTableView *table, const pt::IndexPath &path) override;

    // The cell for a row; an empty cell when its identifier names no settings cell.
    static std::shared_ptr<pt::CellNode> nodeForItem(const pt::RowItem &item);

Q_SIGNALS:
    // The rows are in the table.
    void rowsShown();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    const uint m_type;
    pt::RowDataModel m_model;
    std::unique_ptr<pt::NodeTableView> m_ownedTable; // until the view takes it
    QPointer<pt::NodeTableView> m_tableView;
};
