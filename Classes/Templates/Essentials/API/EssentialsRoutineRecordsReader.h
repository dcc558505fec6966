#pragma once

#include "Templates/Essentials/Records/EssentialsRoutine.h"

#include <QJsonValue>
#include <QList>
#include <optional>

namespace EssentialsRoutineRecordsReader {

// A class detail's "routines" read straight into unsaved routine records with their guides,
// exercises and columns, without the JSON models in between: the detail fetch maps hundreds of
// rows on its way to the save. Answers exactly the records the models would convert to, and
// nothing whenever the JSON holds anything else than the plain forms read here (a value of
// another type, a null where the models make a value of it, an id that is no whole number): the
// models then read it, with their errors and dropped values.
std::optional<QList<EssentialsRoutinePtr>> read(const QJsonValue &routines);

} // namespace EssentialsRoutineRecordsReader
