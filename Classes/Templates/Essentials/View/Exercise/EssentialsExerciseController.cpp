#include "Templates/Essentials/View/Exercise/EssentialsExerciseController.h"

EssentialsExerciseController::EssentialsExerciseController(QObject *parent)
    : pt::ViewController(parent)
{
    setObjectName(QStringLiteral("EssentialsExerciseController"));
}

EssentialsExerciseController::~EssentialsExerciseController() = default;
