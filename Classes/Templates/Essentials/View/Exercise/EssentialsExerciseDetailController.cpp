/*
 * Shows one routine as rows in a node table. The constructor makes and wires up the table, and
 * viewDidLoad starts populate and moves the table into the view. populate builds the row model on
 * a global queue and hands it back to applyModel, which reloads the table and emits populated. The
 * data source methods read m_model; only guide rows highlight, and a selection pushes the guide
 * scene for the routine's guide.
 */
#include "Templates/Essentials/View/Exercise/EssentialsExerciseDetailController.h"

#include "Platform/Core/Dispatch.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Storyboard.h"
#include "Templates/Essentials/Services/EssentialsRoutineService.h"
#include "Templates/Essentials/View/Exercise/Cells/EssentialsExerciseCells.h"
#include "Templates/Essentials/View/Exercise/EssentialsContentStoryboard.h"
#include "Templates/Essentials/View/Exercise/Rows/EssentialsExerciseItemBuilder.h"
#include "Templates/Essentials/View/Guide/EssentialsGuideViewController.h"

// The table is made here, not in viewDidLoad, so tableView() works before the view loads; this
// first reloadData runs against an empty model.
EssentialsExerciseDetailController::EssentialsExerciseDetailController(
    const QString &routineIdentifier, QObject *parent)
    : pt::ViewController(parent), m_routineIdentifier(routineIdentifier),
      m_tableView(new pt::NodeTableView)
{
    setObjectName(QStringLiteral("EssentialsExerciseDetailController"));
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setBackgroundColor(Qt::white);
    m_tableView->setDataSource(this);
    m_tableView->reloadData();
}

// Once viewDidLoad parents the table to the view, it is deleted with that view; until then this
// page deletes it.
EssentialsExerciseDetailController::~EssentialsExerciseDetailController()
{
    // A table the view never adopted is still ours.
    if (m_tableView && !m_tableView->parent())
        delete m_tableView.data();
}

void EssentialsExerciseDetailController::viewDidLoad()
{
    // populate only starts the background build, so the table is added and shown empty until
    // applyModel runs.
    populate();
    m_tableView->setParent(view());
    m_tableView->show();
}

void EssentialsExerciseDetailController::viewWillLayoutSubviews()
{
    m_tableView->setGeometry(view()->rect());
}

void EssentialsExerciseDetailController::populate()
{
    // Copies the identifier so the worker reads no member of a page that may be deleted in the
    // meantime.
    const QString routineIdentifier = m_routineIdentifier;
    QPointer<EssentialsExerciseDetailController> self(this);
    // The routine lookup and the row build run on the global queue; the finished model is then
    // captured by value for applyModel.
    pt::Dispatch::global([self, routineIdentifier] {
        const EssentialsRoutinePtr routine =
            EssentialsRoutineService::shared().routineWithIdentifier(routineIdentifier);
        const pt::RowDataModel model(EssentialsExerciseItemBuilder().itemsForRoutine(routine));
        // Handed over whole, the worker keeping nothing of it.
        pt::Dispatch::handOver(
            self, [model](EssentialsExerciseDetailController &page) { page.applyModel(model); });
    });
}

void EssentialsExerciseDetailController::applyModel(const pt::RowDataModel &model)
{
    // The whole model is replaced in one step, so the table never reads a half-built list.
    m_model = model;
    m_populated = true;
    m_tableView->reloadData();
    Q_EMIT populated();
}

int EssentialsExerciseDetailController::numberOfRows(pt::NodeTableView *, int section)
{
    return m_model.rowCount(section);
}

pt::NodeBlock EssentialsExerciseDetailController::nodeBlockForRow(pt::NodeTableView *,
                                                                  const pt::IndexPath &path)
{
    // The block carries its row: it runs on a worker, after the model may have changed.
    const pt::RowItem row = m_model.item(path);
    return [row] { return EssentialsExerciseCells::nodeForRow(row.cellIdentifier, row.data); };
}

bool EssentialsExerciseDetailController::shouldHighlightRow(pt::NodeTableView *,
                                                            const pt::IndexPath &path)
{
    // Only rows with the guide cell identifier highlight when touched.
    return m_model.item(path).cellIdentifier == EssentialsExerciseGuideCell::cellIdentifier();
}

void EssentialsExerciseDetailController::didSelectRow(pt::NodeTableView *table,
                                                      const pt::IndexPath &path)
{
    // Deselects right away, with animation, so the row does not stay highlighted.
    table->deselectRow(path, true);
    const EssentialsRoutinePtr routine =
        EssentialsRoutineService::shared().routineWithIdentifier(m_routineIdentifier);
    pt::Storyboard *essentials = pt::StoryboardRegistry::shared().storyboard(
        QLatin1String(EssentialsContentStoryboard::StoryboardName));
    pt::NavigationController *navigation = navigationController();
    // Without the content storyboard or a navigation controller, nothing is pushed.
    if (!essentials || !navigation)
        return;
    auto screen = essentials->instantiateViewController(
        QLatin1String(EssentialsContentStoryboard::GuideScene));
    if (auto *guide = qobject_cast<EssentialsGuideViewController *>(screen.get()))
        guide->setGuideIdentifier(routine && routine->guide() ? routine->guide()->identifier()
                                                              : QString());
    navigation->pushViewController(std::move(screen), true);
}
