/*
 * Maps the catalogue envelopes into records. Summaries require "response" to be an object before
 * its "classes" list is mapped. The whole detail first tries the plain routine reader and maps the
 * class fields without routines; when that reader refuses, it falls back to the models, then
 * checks with droppedList that no nested list was silently emptied.
 */
#include "Templates/Essentials/API/EssentialsClassPayloads.h"

#include "Templates/Essentials/API/EssentialsAPIModelsV1.h"
#include "Templates/Essentials/API/EssentialsRoutineRecordsReader.h"

namespace {

// Whether a nested list of the JSON was kept whole. The models drop a list that cannot be mapped
// whole and leave it empty, so a list that arrived with elements but was converted without any
// was dropped; an absent or null list is no list and stays empty.
bool keptWhole(const QJsonValue &json, qsizetype converted)
{
    // Example: absent "routines" with 0 converted passes; an array of 3 with 2 converted fails,
    // and so does a string with 0 converted.
    if (json.isUndefined() || json.isNull())
        return true;
    return json.isArray() && json.toArray().size() == converted;
}

// Answers the first dropped list found, routines before exercises, as a WrongValueType error;
// nothing means every list was kept whole.
std::optional<pt::Error> droppedList(const QJsonObject &response, const EssentialsClass &detail)
{
    const QJsonValue routinesJson = response.value(QStringLiteral("routines"));
    const QList<EssentialsRoutinePtr> routines = detail.routines();
    if (!keptWhole(routinesJson, routines.size())) {
        return pt::JsonMapping::makeError(
            pt::JsonMapping::WrongValueType,
            QStringLiteral("the routines of class %1 cannot be mapped").arg(detail.identifier()));
    }
    // Once keptWhole has passed, routine i pairs with array element i. An absent list gives an
    // empty array here.
    const QJsonArray routineArray = routinesJson.toArray();
    for (qsizetype i = 0; i < routines.size(); ++i) {
        const QJsonValue exercisesJson =
            routineArray.at(i).toObject().value(QStringLiteral("exercises"));
        if (!keptWhole(exercisesJson, routines.at(i)->exercises().size())) {
            return pt::JsonMapping::makeError(
                pt::JsonMapping::WrongValueType,
                QStringLiteral("the exercises of routine %1 cannot be mapped")
                    .arg(routines.at(i)->identifier()));
        }
    }
    return std::nullopt;
}

} // namespace

namespace EssentialsClassPayloads {

pt::Result<QList<EssentialsClassSummaryPtr>> summaries(const QJsonObject &envelope)
{
    const QJsonValue response = envelope.value(QStringLiteral("response"));
    // Without this check a non-object would read as an empty object with no "classes", so it could
    // map to an empty list instead of an error.
    if (!response.isObject()) {
        return pt::JsonMapping::makeError(pt::JsonMapping::NotAnObject,
                                          QStringLiteral("\"response\" is not an object"));
    }
    auto models = essentials::mapModelList<EssentialsClassSummaryAPIModelV1>(
        response.toObject().value(QStringLiteral("classes")));
    if (!models)
        return models.error();
    QList<EssentialsClassSummaryPtr> records;
    // The records keep the models' order.
    records.reserve(models.value().size());
    for (const auto &model : models.value())
        records.append(model.classModel());
    return records;
}

pt::Result<EssentialsClassPtr> classDetail(const QJsonObject &envelope)
{
    auto model = essentials::mapModel<EssentialsClassDetailAPIModelV1>(
        envelope.value(QStringLiteral("response")));
    if (!model)
        return model.error();
    return model.value().classModel();
}

pt::Result<EssentialsClassPtr> wholeClassDetail(const QJsonObject &envelope)
{
    const QJsonValue responseJson = envelope.value(QStringLiteral("response"));
    // A non-object response is left to the model path, whose answer stands.
    if (!responseJson.isObject())
        return wholeClassDetailThroughModels(envelope);
    QJsonObject response = responseJson.toObject();
    const QString routinesKey = QStringLiteral("routines");
    auto routines = EssentialsRoutineRecordsReader::read(response.value(routinesKey));
    // Routines outside the plain forms go through the models, so a dropped-list error there is
    // still reported.
    if (!routines)
        return wholeClassDetailThroughModels(envelope);
    // The class's own fields through its model, which then sees no routines to map.
    response.remove(routinesKey);
    auto model = essentials::mapModel<EssentialsClassDetailAPIModelV1>(response);
    if (!model)
        return model.error();
    EssentialsClassPtr detail = model.value().classModel();
    // The routines are attached only after the model has mapped a response with the "routines" key
    // removed.
    detail->setRoutines(*routines);
    return detail;
}

pt::Result<EssentialsClassPtr> wholeClassDetailThroughModels(const QJsonObject &envelope)
{
    auto detail = classDetail(envelope);
    if (!detail)
        return detail;
    const QJsonObject response = envelope.value(QStringLiteral("response")).toObject();
    // Checked against the raw response, because the mapped detail alone cannot show that a list
    // was emptied.
    if (auto error = droppedList(response, *detail.value()))
        return *error;
    return detail;
}

} // namespace EssentialsClassPayloads
