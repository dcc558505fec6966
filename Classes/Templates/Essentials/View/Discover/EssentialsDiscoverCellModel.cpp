/*
 * Hashes the same two fields that operator== compares, leaving the title out.
 */
#include "Templates/Essentials/View/Discover/EssentialsDiscoverCellModel.h"

#include "Templates/Essentials/View/Detail/EssentialsModelHash.h"

quint64 EssentialsDiscoverCellModel::hash() const
{
    return EssentialsModelHash::text(identifier) * 961u + EssentialsModelHash::url(artworkURL);
}
