#pragma once

#include "Platform/Core/Promise.h"
#include "Templates/Essentials/Records/EssentialsClass.h"
#include "Templates/Essentials/Records/EssentialsClassSummary.h"

#include <QDateTime>
#include <QList>

// The catalogue's REST calls. Created per call and dropped. Every call hands back unsaved
// records, never models, and rejects on any failure: with nothing for a transport failure or a
// refused envelope, with the mapper's error for a payload that cannot be mapped.
class EssentialsClassAPI
{
public:
    using Summaries = QList<EssentialsClassSummaryPtr>;

    // Classes updated at or after the anchor, oldest update first. A limit of 0 sends none.
    pt::Promise<Summaries> v1_fetchClassSummariesUpdatedAfterLimit(const QDateTime &anchor,
                                                                   quint32 limit);
    // Classes released at or before the anchor, newest release first.
    pt::Promise<Summaries> v1_fetchClassSummariesReleasedBeforeLimit(const QDateTime &anchor,
                                                                     quint32 limit);
    pt::Promise<Summaries> v1_fetchArchivedClasses();
    // Rejects a detail whose routine or exercise list cannot be mapped whole, like any other
    // payload that cannot be mapped: nothing of it may be stored.
    pt::Promise<EssentialsClassPtr> v1_fetchClass(const QString &identifier);

    // The query of a summary page, as sent.
    static QJsonObject summaryParameters(const QString &offsetField, const QDateTime &anchor,
                                         const QString &order, quint32 limit);

private:
    pt::Promise<Summaries> fetchSummaries(const QJsonObject &parameters);
};
