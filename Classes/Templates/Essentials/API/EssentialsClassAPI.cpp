/*
 * Builds GET requests under the classes path and hands each to APICallV1::send together with a
 * reader from EssentialsClassPayloads that turns the envelope into records. The two summary pages
 * differ only in offset field and order, so both go through summaryParameters and fetchSummaries.
 * The archived list and the class detail settle with Settle::dropErrors instead.
 */
#include "Templates/Essentials/API/EssentialsClassAPI.h"

#include "Platform/Core/Iso8601.h"
#include "Services/API/APICallV1.h"
#include "Templates/Essentials/API/EssentialsClassPayloads.h"

namespace {

const QString kClassesPath = QStringLiteral("/essentials/classes");

} // namespace

QJsonObject EssentialsClassAPI::summaryParameters(const QString &offsetField,
                                                  const QDateTime &anchor, const QString &order,
                                                  quint32 limit)
{
    QJsonObject parameters{{QStringLiteral("offset_field"), offsetField},
                           {QStringLiteral("offset_time"), pt::Iso8601::format(anchor)},
                           {QStringLiteral("order"), order}};
    // A limit of 0 leaves "limit" out of the query altogether; any other value is widened to
    // qint64 so that every quint32 fits a JSON number.
    if (limit != 0)
        parameters.insert(QStringLiteral("limit"), qint64(limit));
    return parameters;
}

pt::Promise<EssentialsClassAPI::Summaries>
EssentialsClassAPI::fetchSummaries(const QJsonObject &parameters)
{
    // Summary pages reject with nothing on a transport failure and expect the response body to be
    // a JSON object.
    return APICallV1::send<Summaries>(
        APICallV1::get(kClassesPath, parameters),
        APICallV1::Settle{APICallV1::OnTransportFailure::RejectWithNothing,
                          APIHelper::ResponseType::Object},
        &EssentialsClassPayloads::summaries);
}

pt::Promise<EssentialsClassAPI::Summaries>
EssentialsClassAPI::v1_fetchClassSummariesUpdatedAfterLimit(const QDateTime &anchor, quint32 limit)
{
    // Example: for limit 50 the query is offset_field "updated_at", offset_time the anchor in ISO
    // 8601, order "newer" and limit 50.
    return fetchSummaries(
        summaryParameters(QStringLiteral("updated_at"), anchor, QStringLiteral("newer"), limit));
}

pt::Promise<EssentialsClassAPI::Summaries>
EssentialsClassAPI::v1_fetchClassSummariesReleasedBeforeLimit(const QDateTime &anchor,
                                                              quint32 limit)
{
    return fetchSummaries(
        summaryParameters(QStringLiteral("release_date"), anchor, QStringLiteral("older"), limit));
}

pt::Promise<EssentialsClassAPI::Summaries> EssentialsClassAPI::v1_fetchArchivedClasses()
{
    // A "response" that is no object cannot hold "classes": the reader rejects it with the
    // mapper's error rather than fulfilling with an empty list.
    return APICallV1::send<Summaries>(APICallV1::get(kClassesPath + QStringLiteral("/archived")),
                                      APICallV1::Settle::dropErrors(),
                                      &EssentialsClassPayloads::summaries);
}

pt::Promise<EssentialsClassPtr> EssentialsClassAPI::v1_fetchClass(const QString &identifier)
{
    // The identifier goes through APIHelper::pathSegment before it is joined, giving
    // /essentials/classes/<segment>.
    const QString path = kClassesPath + QLatin1Char('/') + APIHelper::pathSegment(identifier);
    // wholeClassDetail, not classDetail, so a detail with a dropped routine or exercise list
    // rejects instead of fulfilling.
    return APICallV1::send<EssentialsClassPtr>(APICallV1::get(path),
                                               APICallV1::Settle::dropErrors(),
                                               &EssentialsClassPayloads::wholeClassDetail);
}
