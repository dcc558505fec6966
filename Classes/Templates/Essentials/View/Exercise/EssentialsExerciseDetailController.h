#pragma once

#include "Platform/UI/Nodes/NodeTableView.h"
#include "Platform/UI/RowDataModel.h"
#include "Platform/UI/ViewController.h"

#include <QPointer>

// A routine page: the rows of one routine in a node table, built once off the main thread
// when the page's view first loads. Only the guide row can be selected; it opens the
// routine's guide.
class EssentialsExerciseDetailController : public pt::ViewController, public pt::NodeTableDataSource
{
    Q_OBJECT

public:
    explicit EssentialsExerciseDetailController(const QString &routineIdentifier,
                                                QObject *parent = nullptr);
    ~EssentialsExerciseDetailController() override;

    quint64 index() const { return m_index; }
    void setIndex(quint64 index) { m_index = index; }
    QString routineIdentifier() const { return m_routineIdentifier; }
    const pt::RowDataModel &model() const { return m_model; }
    pt::NodeTableView *tableView() const { return m_tableView; }
    // Whether the rows of the first build have been handed to the page.
    bool isPopulated() const { return m_populated; }

    // NodeTableDataSource
    int numberOfRows(pt::NodeTableView *table, int section) override;
    pt::NodeBlock nodeBlockForRow(pt::NodeTableView *table, const pt::IndexPath &path) override;
    bool shouldHighlightRow(pt::NodeTableView *table, const pt::IndexPath &path) override;
    void didSelectRow(pt::NodeTableView *table, const pt::IndexPath &path) override;

Q_SIGNALS:
    // The page took its rows (on the main thread).
    void populated();

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    void populate();
    void applyModel(const pt::RowDataModel &model);

    quint64 m_index = 0;
    QString m_routineIdentifier;
    pt::RowDataModel m_model;
    // Made with the page and owned by it until the page's view adopts it.
    QPointer<pt::NodeTableView> m_tableView;
    bool m_populated = false;
};
