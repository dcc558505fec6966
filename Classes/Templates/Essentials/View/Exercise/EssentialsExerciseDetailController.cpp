#include "Templates/Essentials/View/Exercise/EssentialsExerciseDetailController.h"

#include "Platform/Core/Dispatch.h"
#include "Templates/Essentials/Services/EssentialsRoutineService.h"
#include "Templates/Essentials/View/Exercise/Rows/EssentialsExerciseItemBuilder.h"
#include "Utility/PulsetideUtility.h"

#include <QPointer>

EssentialsExerciseDetailController::EssentialsExerciseDetailController(
    const QString &routineIdentifier, QObject *parent)
    : pt::ViewController(parent), m_routineIdentifier(routineIdentifier)
{
    setObjectName(QStringLiteral("EssentialsExerciseDetailController"));
}

EssentialsExerciseDetailController::~EssentialsExerciseDetailController() = default;

void EssentialsExerciseDetailController::viewDidLoad()
{
    populate();
}

void EssentialsExerciseDetailController::populate()
{
    const QString routineIdentifier = m_routineIdentifier;
    QPointer<EssentialsExerciseDetailController> self(this);
    pt::Dispatch::global([self, routineIdentifier] {
        const EssentialsRoutinePtr routine =
            EssentialsRoutineService::shared().routineWithIdentifier(routineIdentifier);
        const pt::RowDataModel model(EssentialsExerciseItemBuilder().itemsForRoutine(routine));
        // Handed over whole; the page is checked on the main thread, where it would be deleted.
        PulsetideUtility::pt_executeOnMainThread([&] {
            if (self)
                self->applyModel(model);
        });
    });
}

void EssentialsExerciseDetailController::applyModel(const pt::RowDataModel &model)
{
    m_model = model;
    m_populated = true;
    Q_EMIT populated();
}
