/*
 * Turns stored class summaries into discover-grid rows and diffs them against the rows already on
 * screen. tilesForSummaries gives each summary one row item that carries a cell model of
 * identifier, artwork URL and title. rebuild wraps those items in a row data model and computes
 * the diff from the shown model, so the caller receives both the new rows and the changes at once.
 */
#include "Templates/Essentials/View/Discover/EssentialsDiscoverTiles.h"

#include "Templates/Essentials/View/Discover/EssentialsDiscoverCell.h"

namespace EssentialsDiscoverTiles {

QList<pt::RowItem> tilesForSummaries(const QList<EssentialsClassSummaryListing> &summaries)
{
    QList<pt::RowItem> tiles;
    // Each summary yields exactly one tile, so the list can be sized up front.
    tiles.reserve(summaries.size());
    for (const EssentialsClassSummaryListing &summary : summaries) {
        const EssentialsDiscoverCellModel model{summary.identifier, summary.artworkURL,
                                                summary.title};
        // The first field is the model's hash as decimal text, so equal models give equal first
        // fields; the second field is left empty.
        tiles.append(pt::RowItem{QString::number(model.hash()), QString(),
                                 EssentialsDiscoverCell::cellIdentifier,
                                 QVariant::fromValue(model)});
    }
    return tiles;
}

Rebuilt rebuild(const QList<EssentialsClassSummaryListing> &summaries,
                const pt::RowDataModel &shown)
{
    Rebuilt rebuilt;
    rebuilt.tiles = pt::RowDataModel(tilesForSummaries(summaries));
    // The diff runs from shown to the new tiles, so shown must be the model currently displayed.
    rebuilt.diff = pt::RowDataModel::diff(shown, rebuilt.tiles);
    return rebuilt;
}

} // namespace EssentialsDiscoverTiles
