#include "Templates/Essentials/API/EssentialsClassPayloads.h"

#include "Templates/Essentials/API/EssentialsAPIModelsV1.h"

namespace EssentialsClassPayloads {

pt::Result<QList<EssentialsClassSummaryPtr>> summaries(const QJsonObject &envelope)
{
    const QJsonValue response = envelope.value(QStringLiteral("response"));
    if (!response.isObject()) {
        return pt::JsonMapping::makeError(pt::JsonMapping::NotAnObject,
                                          QStringLiteral("\"response\" is not an object"));
    }
    auto models = essentials::mapModelList<EssentialsClassSummaryAPIModelV1>(
        response.toObject().value(QStringLiteral("classes")));
    if (!models)
        return models.error();
    QList<EssentialsClassSummaryPtr> records;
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

} // namespace EssentialsClassPayloads
