#pragma once

#include "Platform/UI/RowDataModel.h"
#include "Templates/Essentials/Services/EssentialsClassSummaryService.h"

// The discover grid's tiles made from the stored summaries, off the main thread: one tile per
// summary in the order given, identified by its model's hash.
namespace EssentialsDiscoverTiles {

struct Rebuilt
{
    pt::RowDataModel tiles;
    pt::RowDiff diff; // from the tiles shown before
};

QList<pt::RowItem> tilesForSummaries(const QList<EssentialsClassSummaryListing> &summaries);
Rebuilt rebuild(const QList<EssentialsClassSummaryListing> &summaries,
                const pt::RowDataModel &shown);

} // namespace EssentialsDiscoverTiles
