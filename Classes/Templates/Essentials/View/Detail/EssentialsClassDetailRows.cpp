/*
 * Builds the class detail rows from a stored class or from a summary. Each source gives a header
 * model and, for a class, one routine model per non-null routine plus a guide model when the class
 * has a guide, all gathered in a variant list. rowsFor then flags the last model and turns each
 * one into a RowItem: its identifier is the model's hash, and its reuse identifier is chosen by
 * model type at compile time. Which header buttons appear depends on hasPlaylistForClass,
 * hasVideoForClass and the PlaylistState the caller passes in.
 */
#include "Templates/Essentials/View/Detail/EssentialsClassDetailRows.h"

#include "Services/Playlist/PlaylistService.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailCellModel.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailGuideCell.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailHeaderCell.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailRoutineStandardCell.h"
#include "Utility/PulsetideUtility.h"

#include <climits>
#include <variant>

namespace EssentialsClassDetailRows {

namespace {

using AnyModel = std::variant<EssentialsDetailHeaderCellModel, EssentialsDetailRoutineCellModel,
                              EssentialsDetailGuideCellModel>;

// Any model type other than header or routine falls through to the guide cell, so a new type added
// to AnyModel needs its own branch here.
template <EssentialsDetailCellModel Model> QString cellIdentifierFor()
{
    if constexpr (std::is_same_v<Model, EssentialsDetailHeaderCellModel>)
        return EssentialsDetailHeaderCell::cellIdentifier;
    else if constexpr (std::is_same_v<Model, EssentialsDetailRoutineCellModel>)
        return EssentialsDetailRoutineStandardCell::cellIdentifier;
    else
        return EssentialsDetailGuideCell::cellIdentifier;
}

// Marks the last model, then makes the rows: the mark changes the hash, so it must come first.
QList<pt::RowItem> rowsFor(QList<AnyModel> models)
{
    // This must run before the loop below, because lastItem feeds each hash and so each row
    // identifier; an empty list yields no rows.
    if (!models.isEmpty())
        std::visit([](auto &model) { model.lastItem = true; }, models.last());
    QList<pt::RowItem> rows;
    for (const AnyModel &any : std::as_const(models)) {
        std::visit(
            [&rows](const auto &model) {
                using Model = std::decay_t<decltype(model)>;
                // The row identifier is the decimal text of the hash, and the second field is left
                // empty.
                rows.append(pt::RowItem{QString::number(model.hash()), QString(),
                                        cellIdentifierFor<Model>(), QVariant::fromValue(model)});
            },
            any);
    }
    return rows;
}

QString durationText(quint64 seconds)
{
    // The value is clamped before narrowing to uint, so a total above UINT_MAX seconds shows as
    // the largest uint instead of wrapping.
    return PulsetideUtility::formattedDuration(uint(std::min<quint64>(seconds, UINT_MAX)));
}

} // namespace

bool hasPlaylistForClass(const EssentialsClass &detail, const PlaylistPtr &playlist)
{
    // With no playlist, or one in modeNone, there is nothing to play.
    if (!playlist || playlist->mode() == Playlist::modeNone)
        return false;
    const qsizetype tracks = playlist->tracks().size();
    // The count includes null routines. For example, an INTEGRATED playlist with 3 tracks for 4
    // routines gives false, while the same counts in any other mode give true.
    return tracks > 0 &&
           (tracks == detail.routines().size() || playlist->mode() != Playlist::modeIntegrated);
}

bool hasVideoForClass(const EssentialsClass &detail)
{
    return !videosForClass(detail).isEmpty();
}

QList<QUrl> videosForClass(const EssentialsClass &detail)
{
    QList<QUrl> videos;
    for (const EssentialsRoutinePtr &routine : detail.routines()) {
        // Null routines and empty URLs are skipped, so the list can be shorter than the routine
        // list.
        if (routine && !routine->videoURL().isEmpty())
            videos.append(routine->videoURL());
    }
    return videos;
}

QList<pt::RowItem> rowsForClass(const EssentialsClass &detail, const PlaylistState &playlist,
                                bool loading)
{
    EssentialsDetailHeaderCellModel header;
    header.identifier = detail.identifier();
    header.title = detail.title();
    header.artworkURL = detail.artworkURL();
    header.duration = durationText(detail.totalTimeSeconds());
    header.loading = loading;
    header.showShare = true;
    const bool hasPlaylist = hasPlaylistForClass(detail, playlist.playlist);
    // Playlist and Play appear together only with a usable playlist and no pending sync; Sync
    // shows whenever a track file is missing, even with no usable playlist.
    header.showPlaylist = hasPlaylist && !playlist.syncRequired;
    header.playlistIsOpen = playlist.playlist && playlist.playlist->mode() == Playlist::modeOpen;
    header.showWatch = hasVideoForClass(detail);
    header.showSync = playlist.syncRequired;
    header.showPlay = hasPlaylist && !playlist.syncRequired;
    header.syncing = playlist.syncing;

    QList<AnyModel> models{header};
    const QList<EssentialsRoutinePtr> routines = detail.routines();
    // Positions count from the full list, nulls included. With a null at index 1, the routine at
    // index 2 shows "3".
    for (qsizetype index = 0; index < routines.size(); ++index) {
        const EssentialsRoutinePtr &routine = routines.at(index);
        if (!routine)
            continue;
        EssentialsDetailRoutineCellModel model;
        model.identifier = routine->identifier();
        model.position = QString::number(index + 1);
        model.title = routine->title();
        // The track title is filled in only when the lookup finds a track for this position in the
        // class's playlist mode.
        if (const TrackPtr track = PlaylistService::integratedTrackForRoutinePosition(
                detail.playlistMode(), playlist.playlist, routines.size(), quint64(index)))
            model.track = track->title();
        model.duration = durationText(routine->totalTimeSeconds());
        models.append(model);
    }
    // A guide that is only a video has no title of its own; the row names the class instead.
    if (const EssentialsGuidePtr guide = detail.guide())
        models.append(EssentialsDetailGuideCellModel{
            guide->title().trimmed().isEmpty() ? detail.title() : guide->title()});
    return rowsFor(models);
}

QList<pt::RowItem> rowsForSummary(const EssentialsClassSummaryPtr &summary,
                                  const QString &classIdentifier, bool loading)
{
    EssentialsDetailHeaderCellModel header;
    // With no summary, the header carries only the given identifier and no title or artwork, and
    // it is the single, last row.
    header.identifier = summary ? summary->identifier() : classIdentifier;
    if (summary) {
        header.title = summary->title();
        header.artworkURL = summary->artworkURL();
    }
    header.loading = loading;
    return rowsFor({header});
}

} // namespace EssentialsClassDetailRows
