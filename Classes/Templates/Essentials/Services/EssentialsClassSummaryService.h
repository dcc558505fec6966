#pragma once

#include "Platform/Core/MemoryCache.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Storage/SaveResult.h"
#include "Templates/Essentials/Records/EssentialsClassSummary.h"
#include "Templates/Essentials/Services/RepositoryCacheLimits.h"

#include <optional>

class EssentialsService;

// What a list of classes shows of a stored summary.
struct EssentialsClassSummaryListing
{
    QString identifier;
    QUrl artworkURL;
    QString title;
};

// The class list: summaries cached under "summary_<id>", saved and deleted by the summary
// sync, and the two anchors it pages from. Inserted and updated summaries have their artwork
// prefetched when the settings ask for it; a deleted summary's artwork leaves the image cache.
class EssentialsClassSummaryService
{
public:
    static EssentialsClassSummaryService &shared();

    // Every stored summary, newest release first, read from the store each time.
    QList<EssentialsClassSummaryPtr> summaries();
    // The same summaries' listings, in the same order, read from the table's three columns
    // without making a record (and parsing its dates) per summary.
    QList<EssentialsClassSummaryListing> listings();
    EssentialsClassSummaryPtr summaryWithIdentifier(const QString &identifier);
    pt::SaveResult saveSummary(const EssentialsClassSummaryPtr &summary);
    // Saves each summary of a page in order, as saveSummary does, with one lookup of the stored
    // rows for the whole page; stops at the first save that fails and answers whether all were
    // saved.
    bool saveSummaries(const QList<EssentialsClassSummaryPtr> &page);
    pt::SaveResult deleteSummary(const EssentialsClassSummaryPtr &summary);

    // The latest stored server update time; nothing when no summary is stored.
    std::optional<QDateTime> latestUpdatedAtForClassSummary();
    // The earliest stored release date; nothing when no summary is stored.
    std::optional<QDateTime> earliestReleaseDateForClassSummary();

    void handleAddedClassSummary(const pt::Notification &notification);
    void handleUpdatedClassSummary(const pt::Notification &notification);
    void handleDeletedClassSummary(const pt::Notification &notification);

private:
    EssentialsClassSummaryService();

    // Saves a server copy over the stored record (when there is one) and caches the result.
    pt::SaveResult saveOver(const EssentialsClassSummaryPtr &summary,
                            EssentialsClassSummaryPtr stored);
    void prefetchArtwork(const pt::Notification &notification);
    static QString cacheKey(const QString &id) { return QStringLiteral("summary_") + id; }

    pt::MemoryCache<QString, EssentialsClassSummaryPtr> m_cache{
        essentials::cacheOfAtMost(essentials::cacheLimits::summaries)};
    EssentialsService &m_essentialsService;
    std::vector<pt::NotificationObserver> m_observers;
};
