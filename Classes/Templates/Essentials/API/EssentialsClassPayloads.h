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
// "response": one class with its routines, exercises, columns and guides.
pt::Result<EssentialsClassPtr> classDetail(const QJsonObject &envelope);

} // namespace EssentialsClassPayloads
