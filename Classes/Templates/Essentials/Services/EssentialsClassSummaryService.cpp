#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"

#include "Platform/Storage/RecordNotifications.h"
#include "Platform/Storage/RecordStore.h"
#include "Templates/Essentials/Services/EssentialsService.h"
#include "Templates/Essentials/Services/RepositorySupport.h"

#include <QSet>

EssentialsClassSummaryService &EssentialsClassSummaryService::shared()
{
    static EssentialsClassSummaryService instance;
    return instance;
}

EssentialsClassSummaryService::EssentialsClassSummaryService()
    : m_essentialsService(EssentialsService::shared())
{
    auto &center = pt::NotificationCenter::defaultCenter();
    const QVariant recordClass = QStringLiteral("EssentialsClassSummary");
    m_observers.push_back(center.addObserver(
        pt::RecordInsertNotification,
        [this](const pt::Notification &n) { handleAddedClassSummary(n); }, recordClass));
    m_observers.push_back(center.addObserver(
        pt::RecordUpdateNotification,
        [this](const pt::Notification &n) { handleUpdatedClassSummary(n); }, recordClass));
    m_observers.push_back(center.addObserver(
        pt::RecordDeleteNotification,
        [this](const pt::Notification &n) { handleDeletedClassSummary(n); }, recordClass));
}

QList<EssentialsClassSummaryPtr> EssentialsClassSummaryService::summaries()
{
    return pt::RecordStore::instancesOrderedBy<EssentialsClassSummary>(
        QStringLiteral("releaseDate DESC"));
}

QList<EssentialsClassSummaryListing> EssentialsClassSummaryService::listings()
{
    // Read a slice at a time, each in a database block of its own: one block over the whole
    // catalogue would hold the database queue for as long as the read takes, and a page save,
    // which the main thread waits for, would wait behind it. Each slice goes on after the last
    // row read, in the index's order (release date, then row); a summary saved between slices
    // so that it moved past the others is listed once, where it was first met.
    constexpr int kSlice = 256;
    static const QString columns = QStringLiteral(
        "SELECT identifier, artworkURL, title, releaseDate, rowid FROM EssentialsClassSummary ");
    static const QString order =
        QStringLiteral(" ORDER BY releaseDate DESC, rowid DESC LIMIT %1").arg(kSlice);
    static const QString firstSlice = columns + order;
    static const QString nextSlice =
        columns + QStringLiteral("WHERE (releaseDate, rowid) < (?, ?)") + order;

    QList<EssentialsClassSummaryListing> listings;
    QSet<QString> listed;
    QVariantList after; // the release date and row of the last row read
    bool more = true;
    while (more) {
        more = false;
        pt::RecordStore::inDatabase([&](pt::Database &database) {
            pt::SqlStatement statement = database.prepare(after.isEmpty() ? firstSlice : nextSlice);
            if (!after.isEmpty() && !statement.bind(after))
                return;
            int rows = 0;
            while (statement.step() == pt::SqlStatement::Step::Row) {
                ++rows;
                after = {statement.value(3), statement.value(4)};
                QString identifier = statement.value(0).toString();
                if (listed.contains(identifier))
                    continue;
                listed.insert(identifier);
                const QVariant artwork = statement.value(1);
                listings.append({std::move(identifier),
                                 artwork.isValid() ? QUrl(artwork.toString()) : QUrl(),
                                 statement.value(2).toString()});
            }
            more = rows == kSlice;
        });
    }
    return listings;
}

EssentialsClassSummaryPtr
EssentialsClassSummaryService::summaryWithIdentifier(const QString &identifier)
{
    if (identifier.isEmpty())
        return nullptr;
    if (auto cached = m_cache.object(cacheKey(identifier)))
        return *cached;
    auto summary = pt::RecordStore::instanceWithPrimaryKey<EssentialsClassSummary>(identifier);
    if (summary)
        essentials::cacheUntilRollback(m_cache, cacheKey(identifier), summary);
    return summary;
}

pt::SaveResult EssentialsClassSummaryService::saveSummary(const EssentialsClassSummaryPtr &summary)
{
    return saveOver(summary, pt::RecordStore::instanceWithPrimaryKey<EssentialsClassSummary>(
                                 summary->identifier()));
}

bool EssentialsClassSummaryService::saveSummaries(const QList<EssentialsClassSummaryPtr> &page)
{
    QStringList identifiers;
    identifiers.reserve(page.size());
    for (const auto &summary : page)
        identifiers.append(summary->identifier());
    auto stored =
        pt::RecordStore::storedInstancesWithPrimaryKeys<EssentialsClassSummary>(identifiers);
    for (const auto &summary : page) {
        const QString identifier = summary->identifier();
        EssentialsClassSummaryPtr target = stored.value(identifier);
        if (!target)
            target = summary;
        if (!essentials::isSuccess(saveOver(summary, target)))
            return false;
        // A later entry of the page with the same identifier updates the row this one wrote.
        stored.insert(identifier, target);
    }
    return true;
}

pt::SaveResult EssentialsClassSummaryService::saveOver(const EssentialsClassSummaryPtr &summary,
                                                       EssentialsClassSummaryPtr stored)
{
    const QString identifier = summary->identifier();
    if (stored && stored != summary)
        stored->applyServerChanges(*summary);
    const EssentialsClassSummaryPtr &target = stored ? stored : summary;
    const pt::SaveResult result = pt::RecordStore::save(target);
    m_cache.remove(cacheKey(identifier));
    if (essentials::isSuccess(result))
        essentials::cacheUntilRollback(m_cache, cacheKey(target->identifier()), target);
    return result;
}

pt::SaveResult
EssentialsClassSummaryService::deleteSummary(const EssentialsClassSummaryPtr &summary)
{
    const QString identifier = summary->identifier();
    const EssentialsClassSummaryPtr stored = summaryWithIdentifier(identifier);
    const pt::SaveResult result = pt::RecordStore::remove(stored ? stored : summary);
    m_cache.remove(cacheKey(identifier));
    return result;
}

std::optional<QDateTime> EssentialsClassSummaryService::latestUpdatedAtForClassSummary()
{
    // The stored column alone, answered from its index (see SchemaV1::addedIndexes) rather than
    // by a scan of the table once per summary page. The stored texts are all UTC text of one
    // form, so their largest is the latest time.
    const QVariant stored = pt::RecordStore::scalar(
        QStringLiteral("SELECT max(serverUpdatedAt) FROM EssentialsClassSummary"));
    if (!stored.isValid())
        return std::nullopt;
    const QDateTime date = PTBaseRecord::dateForText(stored).toDateTime();
    return date.isValid() ? std::optional(date) : std::nullopt;
}

std::optional<QDateTime> EssentialsClassSummaryService::earliestReleaseDateForClassSummary()
{
    const auto first = pt::RecordStore::firstInstanceOrderedBy<EssentialsClassSummary>(
        QStringLiteral("releaseDate ASC"));
    return first ? std::optional(first->releaseDate()) : std::nullopt;
}

void EssentialsClassSummaryService::prefetchArtwork(const pt::Notification &notification)
{
    if (!EssentialsService::prefetchArtworkEnabled())
        return;
    QList<QUrl> urls;
    for (const auto &summary : pt::RecordNotices::instancesOf<EssentialsClassSummary>(notification))
        urls.append(summary->artworkURL());
    m_essentialsService.fetchArtworkForURLs(urls);
}

void EssentialsClassSummaryService::handleAddedClassSummary(const pt::Notification &notification)
{
    prefetchArtwork(notification);
}

void EssentialsClassSummaryService::handleUpdatedClassSummary(const pt::Notification &notification)
{
    prefetchArtwork(notification);
}

void EssentialsClassSummaryService::handleDeletedClassSummary(const pt::Notification &notification)
{
    for (const auto &summary :
         pt::RecordNotices::instancesOf<EssentialsClassSummary>(notification)) {
        m_essentialsService.removeArtworkForURL(summary->artworkURL());
        m_cache.remove(cacheKey(summary->identifier()));
    }
}
