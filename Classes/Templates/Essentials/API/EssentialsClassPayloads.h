#pragma once

#include "Platform/Core/Error.h"
#include "Templates/Essentials/Records/EssentialsClass.h"
#include "Templates/Essentials/Records/EssentialsClassSummary.h"

#include <QJsonObject>
#include <QList>

// Reading the catalogue calls' payloads out of a valid envelope into unsaved records, in the
// server's order. A payload that cannot be mapped is the mapper's error.
namespace EssentialsClassPayloads {

// "response"."classes": the summary pages and the archived list.
pt::Result<QList<EssentialsClassSummaryPtr>> summaries(const QJsonObject &envelope);
// "response": one class with its routines, exercises, columns and guides. A routine or
// exercise list that cannot be mapped whole is dropped: the class holds an empty list there.
pt::Result<EssentialsClassPtr> classDetail(const QJsonObject &envelope);
// The detail as the detail fetch takes it: one that had a routine or exercise list dropped is
// a mapping error. Stored with the empty list, it would lose every stored routine or exercise
// of that list as orphans and count as current.
// Its routines come straight from the JSON when they are in the plain forms
// (EssentialsRoutineRecordsReader), else through the models as wholeClassDetailThroughModels.
pt::Result<EssentialsClassPtr> wholeClassDetail(const QJsonObject &envelope);
pt::Result<EssentialsClassPtr> wholeClassDetailThroughModels(const QJsonObject &envelope);

} // namespace EssentialsClassPayloads
