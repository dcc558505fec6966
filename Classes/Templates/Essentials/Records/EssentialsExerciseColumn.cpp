#include "Templates/Essentials/Records/EssentialsExerciseColumn.h"

QString EssentialsExerciseColumn::identifier() const
{
    auto lock = fieldLock();
    return identifierFor(m_exerciseIdentifier, m_position);
}

QString EssentialsExerciseColumn::identifierFor(const QString &exerciseIdentifier, quint64 position)
{
    // A column of no exercise has no key, so that saving it fails instead of storing "_0".
    if (exerciseIdentifier.isEmpty())
        return {};
    return exerciseIdentifier + QLatin1Char('_') + QString::number(position);
}

void EssentialsExerciseColumn::applyServerChanges(const EssentialsExerciseColumn &serverCopy)
{
    setExerciseIdentifier(serverCopy.exerciseIdentifier());
    setPosition(serverCopy.position());
    setValue(serverCopy.value());
}
