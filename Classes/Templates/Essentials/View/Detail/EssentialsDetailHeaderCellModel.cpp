/*
 * Gives the header row model its equality and content hash. Both cover the same twelve fields and
 * leave out playlistIsOpen.
 */
#include "Templates/Essentials/View/Detail/EssentialsDetailHeaderCellModel.h"

#include "Templates/Essentials/View/Detail/EssentialsModelHash.h"

// Writes one character per flag in a fixed order. For example, only showShare and showSync set
// gives "10010000".
QString EssentialsDetailHeaderCellModel::flagText() const
{
    QString flags;
    for (const bool flag :
         {showShare, showPlaylist, showWatch, showSync, showPlay, loading, lastItem, syncing})
        flags.append(flag ? QLatin1Char('1') : QLatin1Char('0'));
    return flags;
}

// Folds each part into the running value with combine. All eight flags enter together as the hash
// of their text.
quint64 EssentialsDetailHeaderCellModel::hash() const
{
    using namespace EssentialsModelHash;
    quint64 h = text(identifier);
    h = combine(h, text(title));
    h = combine(h, text(duration));
    h = combine(h, url(artworkURL));
    return combine(h, text(flagText()));
}

bool operator==(const EssentialsDetailHeaderCellModel &a, const EssentialsDetailHeaderCellModel &b)
{
    return a.identifier == b.identifier && a.title == b.title && a.duration == b.duration &&
           a.artworkURL == b.artworkURL && a.showShare == b.showShare &&
           a.showPlaylist == b.showPlaylist && a.showWatch == b.showWatch &&
           a.showSync == b.showSync && a.showPlay == b.showPlay && a.loading == b.loading &&
           a.lastItem == b.lastItem && a.syncing == b.syncing;
}
