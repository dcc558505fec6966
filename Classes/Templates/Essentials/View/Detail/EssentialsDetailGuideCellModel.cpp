/*
 * Hashes and compares the guide row on its title and last-row flag, so a change to either gives
 * the row a new identity.
 */
#include "Templates/Essentials/View/Detail/EssentialsDetailGuideCellModel.h"

#include "Templates/Essentials/View/Detail/EssentialsModelHash.h"

quint64 EssentialsDetailGuideCellModel::hash() const
{
    return EssentialsModelHash::combine(EssentialsModelHash::text(title), lastItem ? 1 : 0);
}

bool operator==(const EssentialsDetailGuideCellModel &a, const EssentialsDetailGuideCellModel &b)
{
    return a.title == b.title && a.lastItem == b.lastItem;
}
