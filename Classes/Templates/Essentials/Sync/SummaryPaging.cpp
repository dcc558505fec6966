// The summary pages of one pass and the archived removals.
//
// Paging goes on while pages come back full. The first page shorter than its limit (or an
// unlimited refetch that found something) is followed by exactly one more limited page, which
// ends the chain; an empty page ends it at once. Every page's promise settles with the last page
// of its chain. The position lives only in the stored summaries: each page reads its anchor
// from the store when it starts, so a page that was rolled back is simply fetched again.
#include "Platform/Core/Logging.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Platform/Storage/RecordStore.h"
#include "Templates/Essentials/API/EssentialsClassAPI.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"
#include "Templates/Essentials/Services/RepositorySupport.h"
#include "Templates/Essentials/Sync/EssentialsSyncService.h"
#include "Templates/Essentials/Sync/SyncLog.h"
#include "Templates/Essentials/Sync/SyncSettings.h"

#include <QTimeZone>
#include <algorithm>

namespace {

using Summaries = QList<EssentialsClassSummaryPtr>;
using Fulfil = pt::Promise<void>::Fulfil;
using Reject = pt::Promise<void>::Reject;

// The date a mode pages by: release date walking back in initial mode, update time forward.
QDateTime pageDate(const EssentialsClassSummaryPtr &summary, bool initial)
{
    return initial ? summary->releaseDate() : summary->serverUpdatedAt();
}

QDateTime anchorForMode(bool initial)
{
    auto &summaries = EssentialsClassSummaryService::shared();
    const std::optional<QDateTime> stored = initial ? summaries.earliestReleaseDateForClassSummary()
                                                    : summaries.latestUpdatedAtForClassSummary();
    if (stored)
        return EssentialsSyncService::nextDateInitial(*stored, initial);
    return initial ? QDateTime::currentDateTimeUtc()
                   : QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
}

quint32 limitForMode(bool initial, bool limited)
{
    if (!limited)
        return 0;
    return initial ? EssentialsSyncSettings::initialBlockSize()
                   : EssentialsSyncSettings::subsequentBlockSize();
}

Summaries sortedPage(Summaries page, bool initial)
{
    std::stable_sort(
        page.begin(), page.end(),
        [initial](const EssentialsClassSummaryPtr &a, const EssentialsClassSummaryPtr &b) {
            return initial ? pageDate(a, true) > pageDate(b, true)
                           : pageDate(a, false) < pageDate(b, false);
        });
    return page;
}

// One transaction inside one notice batch, so observers hear of the page once, after it was
// written; a rolled-back page posts nothing and the record layer restores what it touched.
bool savePage(const Summaries &page)
{
    bool saved = false;
    pt::RecordNotificationBatch batch;
    pt::RecordStore::inDatabase([&](pt::Database &database) {
        if (!database.beginTransaction()) {
            qCWarning(lcSync).noquote() << SyncLog::errorSavingSummaries;
            return;
        }
        const bool allSaved = EssentialsClassSummaryService::shared().saveSummaries(page);
        if (!allSaved || !database.commit()) {
            qCWarning(lcSync).noquote() << SyncLog::errorSavingSummaries;
            database.rollback();
            return;
        }
        qCInfo(lcSync).noquote() << SyncLog::committedSummaries.arg(page.size());
        saved = true;
    });
    return saved;
}

bool deleteArchived(const Summaries &archived)
{
    bool deleted = false;
    pt::RecordNotificationBatch batch;
    pt::RecordStore::inDatabase([&](pt::Database &database) {
        if (!database.beginTransaction()) {
            qCWarning(lcSync).noquote() << SyncLog::errorDeletingSummaries;
            return;
        }
        auto &summaries = EssentialsClassSummaryService::shared();
        const bool allDeleted =
            std::all_of(archived.begin(), archived.end(), [&](const auto &summary) {
                return essentials::isSuccess(summaries.deleteSummary(summary));
            });
        if (!allDeleted || !database.commit()) {
            qCWarning(lcSync).noquote() << SyncLog::errorDeletingSummaries;
            database.rollback();
            return;
        }
        qCInfo(lcSync).noquote() << SyncLog::committedRemoval.arg(archived.size());
        deleted = true;
    });
    return deleted;
}

void settleWith(const pt::Promise<void> &next, const Fulfil &fulfil, const Reject &reject)
{
    next.then([fulfil] { fulfil(); }).catchError([reject] { reject(); });
}

// A page's result, on the main thread.
void handlePage(const Summaries &page, bool initial, quint32 limit, bool subsequentPartial,
                const Fulfil &fulfil, const Reject &reject)
{
    const Summaries sorted = sortedPage(page, initial);
    const Summaries kept =
        EssentialsSyncService::stripTrailingDuplicateDatesWithLimit(sorted, limit, initial);

    if (!page.isEmpty() && kept.isEmpty()) {
        // A full page that all shares its boundary date: nothing of it can be saved without
        // the anchor passing entries beyond the limit, so fetch everything from the anchor.
        // Even the last page of a chain waits for it, so a pass never ends while one of its
        // pages is still being written.
        settleWith(EssentialsSyncService::performSyncShouldLimitResultSizeIsSubsequentPartial(
                       initial, false, false),
                   fulfil, reject);
        return;
    }
    if (!savePage(kept)) {
        reject();
        return;
    }
    if (subsequentPartial || page.isEmpty()) {
        fulfil();
        return;
    }
    const bool shortPage = quint32(page.size()) != limit;
    settleWith(EssentialsSyncService::performSyncIsSubsequentPartial(initial, shortPage), fulfil,
               reject);
}

} // namespace

QDateTime EssentialsSyncService::nextDateInitial(const QDateTime &date, bool initial)
{
    return date.addSecs(initial ? -1 : 1);
}

QList<EssentialsClassSummaryPtr>
EssentialsSyncService::stripTrailingDuplicateDatesWithLimit(const Summaries &sortedPage,
                                                            quint32 limit, bool initial)
{
    if (limit <= 1 || quint32(sortedPage.size()) != limit)
        return sortedPage;
    const QDateTime boundary = pageDate(sortedPage.last(), initial);
    Summaries kept;
    for (const auto &summary : sortedPage) {
        if (pageDate(summary, initial) != boundary)
            kept.append(summary);
    }
    return kept;
}

pt::Promise<void> EssentialsSyncService::performSyncIsSubsequentPartial(bool initial,
                                                                        bool subsequentPartial)
{
    return performSyncShouldLimitResultSizeIsSubsequentPartial(initial, true, subsequentPartial);
}

pt::Promise<void> EssentialsSyncService::performSyncShouldLimitResultSizeIsSubsequentPartial(
    bool initial, bool limited, bool subsequentPartial)
{
    return pt::Promise<void>([=](Fulfil fulfil, Reject reject) {
        const QDateTime anchor = anchorForMode(initial);
        const quint32 limit = limitForMode(initial, limited);
        qCInfo(lcSync).noquote() << SyncLog::fetchLimit.arg(limit);
        EssentialsClassAPI api;
        const auto request = initial ? api.v1_fetchClassSummariesReleasedBeforeLimit(anchor, limit)
                                     : api.v1_fetchClassSummariesUpdatedAfterLimit(anchor, limit);
        request
            .then([=](const Summaries &page) {
                handlePage(page, initial, limit, subsequentPartial, fulfil, reject);
            })
            .catchError([reject] { reject(); });
    });
}

pt::Promise<void> EssentialsSyncService::archivedSync()
{
    return pt::Promise<void>([](Fulfil fulfil, Reject reject) {
        EssentialsClassAPI()
            .v1_fetchArchivedClasses()
            .then([fulfil, reject](const Summaries &archived) {
                if (deleteArchived(archived))
                    fulfil();
                else
                    reject();
            })
            .catchError([reject] { reject(); });
    });
}
