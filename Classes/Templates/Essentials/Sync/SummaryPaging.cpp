// The summary pages of one pass and the archived removals.
//
// Paging goes on while pages come back full. The first page shorter than its limit (or an
// unlimited refetch that found something) is followed by exactly one more limited page, which
// ends the chain; an empty page ends it at once. Every page's promise settles with the last page
// of its chain.
//
// The pass by update time reads its anchor from the store when each page starts (the latest
// stored update time plus one second), so a page that was rolled back is simply fetched again.
// That anchor is sound only while every class updated up to the latest stored update time is
// stored, so nothing else may raise it: a walk by release date leaves out of its saves every
// summary updated at or after that anchor, which the next pass by update time brings anyway.
// Otherwise a walk that stored a class updated later than a page the update pass failed on
// would move that pass's anchor over every class updated in between, for good.
//
// The one walk that keeps everything is the first one of an empty store: nothing is stored
// for the update pass to reach yet. Its position is kept apart from the store until it reaches
// the oldest class (see ReleaseWalkFloor.h). Every walk carries its own position from page to
// page: what it left out is not in the store, so the store's earliest release date does not
// say how far it got.
#include "Platform/Core/Logging.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Platform/Storage/RecordStore.h"
#include "Templates/Essentials/API/EssentialsClassAPI.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"
#include "Templates/Essentials/Services/RepositorySupport.h"
#include "Templates/Essentials/Sync/EssentialsSyncService.h"
#include "Templates/Essentials/Sync/ReleaseWalkFloor.h"
#include "Templates/Essentials/Sync/SyncLog.h"
#include "Templates/Essentials/Sync/SyncSettings.h"

#include <QTimeZone>
#include <algorithm>

// What the pages of one pass carry from page to page. The first page starts on the sync queue,
// the later ones on the main thread, one after another: never two at once.
struct EssentialsSyncService::PageChain
{
    bool initial = false;
    // The primary pass of an initial sync: it makes the first walk when the store is empty.
    bool mayStartFirstWalk = false;
    // The first walk of an empty store, which keeps every summary it finds.
    bool keepsEveryUpdate = false;
    // The first walk, or a later one going on from where it stopped: moves the kept floor.
    bool movesFloor = false;
    // A walk's next anchor; set by its first page.
    std::optional<QDateTime> walkAnchor;
};

namespace {

using Summaries = QList<EssentialsClassSummaryPtr>;
using PageChainPtr = std::shared_ptr<EssentialsSyncService::PageChain>;
using Fulfil = pt::Promise<void>::Fulfil;
using Reject = pt::Promise<void>::Reject;

// The date a mode pages by: release date walking back in initial mode, update time forward.
QDateTime pageDate(const EssentialsClassSummaryPtr &summary, bool initial)
{
    return initial ? summary->releaseDate() : summary->serverUpdatedAt();
}

// The update pass's anchor: one second after the latest stored update; nothing when no summary
// is stored.
std::optional<QDateTime> storedUpdateAnchor()
{
    const auto latest = EssentialsClassSummaryService::shared().latestUpdatedAtForClassSummary();
    if (!latest)
        return std::nullopt;
    return EssentialsSyncService::nextDateInitial(*latest, false);
}

// Where a walk by release date starts.
QDateTime walkStart(EssentialsSyncService::PageChain &chain)
{
    auto &summaries = EssentialsClassSummaryService::shared();
    if (chain.mayStartFirstWalk && !summaries.latestUpdatedAtForClassSummary()) {
        chain.keepsEveryUpdate = true;
        chain.movesFloor = true;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        ReleaseWalkFloor::set(now); // before anything of the walk is stored
        return now;
    }
    if (const auto floor = ReleaseWalkFloor::current()) {
        chain.movesFloor = true;
        return *floor;
    }
    if (const auto earliest = summaries.earliestReleaseDateForClassSummary())
        return EssentialsSyncService::nextDateInitial(*earliest, true);
    return QDateTime::currentDateTimeUtc();
}

QDateTime pageAnchor(EssentialsSyncService::PageChain &chain)
{
    if (!chain.initial)
        return storedUpdateAnchor().value_or(QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()));
    if (!chain.walkAnchor)
        chain.walkAnchor = walkStart(chain);
    return *chain.walkAnchor;
}

// What a walk may store of its page: the summaries updated before the update pass's anchor.
Summaries updatedBefore(const Summaries &page, const std::optional<QDateTime> &updateAnchor)
{
    Summaries kept;
    if (!updateAnchor)
        return kept;
    for (const auto &summary : page) {
        if (summary->serverUpdatedAt() < *updateAnchor)
            kept.append(summary);
    }
    return kept;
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

// A page's result, on the main thread. `updateAnchor` is the update pass's anchor as it stood
// when the page started; a walk keeps nothing at or after it.
void handlePage(const Summaries &page, const PageChainPtr &chain, quint32 limit,
                bool subsequentPartial, const std::optional<QDateTime> &updateAnchor,
                const Fulfil &fulfil, const Reject &reject)
{
    const bool initial = chain->initial;
    const Summaries sorted = sortedPage(page, initial);
    const Summaries examined =
        EssentialsSyncService::stripTrailingDuplicateDatesWithLimit(sorted, limit, initial);

    if (!page.isEmpty() && examined.isEmpty()) {
        // A full page that all shares its boundary date: nothing of it can be saved without
        // the anchor passing entries beyond the limit, so fetch everything from the anchor.
        // Even the last page of a chain waits for it, so a pass never ends while one of its
        // pages is still being written.
        settleWith(EssentialsSyncService::performSyncShouldLimitResultSizeIsSubsequentPartial(
                       chain, false, false),
                   fulfil, reject);
        return;
    }
    const bool keepsAll = !initial || chain->keepsEveryUpdate;
    if (!savePage(keepsAll ? examined : updatedBefore(examined, updateAnchor))) {
        reject();
        return;
    }
    if (initial && !examined.isEmpty()) {
        chain->walkAnchor =
            EssentialsSyncService::nextDateInitial(examined.last()->releaseDate(), true);
        if (chain->movesFloor)
            ReleaseWalkFloor::set(*chain->walkAnchor);
    }
    const bool chainEnds = subsequentPartial || page.isEmpty();
    if (chainEnds && chain->movesFloor)
        ReleaseWalkFloor::clear();
    // With nothing stored a walk can keep nothing, however far it goes.
    if (chainEnds || (!keepsAll && !updateAnchor)) {
        fulfil();
        return;
    }
    const bool shortPage = quint32(page.size()) != limit;
    settleWith(EssentialsSyncService::performSyncIsSubsequentPartial(chain, shortPage), fulfil,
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

std::shared_ptr<EssentialsSyncService::PageChain> EssentialsSyncService::primaryPages(bool initial)
{
    auto chain = std::make_shared<PageChain>();
    chain->initial = initial;
    chain->mayStartFirstWalk = initial;
    return chain;
}

std::shared_ptr<EssentialsSyncService::PageChain> EssentialsSyncService::recoveryPages()
{
    auto chain = std::make_shared<PageChain>();
    chain->initial = true;
    return chain;
}

pt::Promise<void>
EssentialsSyncService::performSyncIsSubsequentPartial(const std::shared_ptr<PageChain> &chain,
                                                      bool subsequentPartial)
{
    return performSyncShouldLimitResultSizeIsSubsequentPartial(chain, true, subsequentPartial);
}

pt::Promise<void> EssentialsSyncService::performSyncShouldLimitResultSizeIsSubsequentPartial(
    const std::shared_ptr<PageChain> &chain, bool limited, bool subsequentPartial)
{
    return pt::Promise<void>([=](Fulfil fulfil, Reject reject) {
        const bool initial = chain->initial;
        const QDateTime anchor = pageAnchor(*chain);
        const std::optional<QDateTime> updateAnchor =
            initial && !chain->keepsEveryUpdate ? storedUpdateAnchor() : std::nullopt;
        const quint32 limit = limitForMode(initial, limited);
        qCInfo(lcSync).noquote() << SyncLog::fetchLimit.arg(limit);
        EssentialsClassAPI api;
        const auto request = initial ? api.v1_fetchClassSummariesReleasedBeforeLimit(anchor, limit)
                                     : api.v1_fetchClassSummariesUpdatedAfterLimit(anchor, limit);
        request
            .then([=](const Summaries &page) {
                handlePage(page, chain, limit, subsequentPartial, updateAnchor, fulfil, reject);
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
