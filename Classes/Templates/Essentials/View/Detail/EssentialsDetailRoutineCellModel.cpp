/*
 * Equality, content hash and a debug description for a routine row model. identifier takes part in
 * none of them.
 */
#include "Templates/Essentials/View/Detail/EssentialsDetailRoutineCellModel.h"

#include "Templates/Essentials/View/Detail/EssentialsModelHash.h"

quint64 EssentialsDetailRoutineCellModel::hash() const
{
    using namespace EssentialsModelHash;
    quint64 h = text(position);
    h = combine(h, text(title));
    h = combine(h, text(track));
    h = combine(h, text(duration));
    // lastItem is combined as a plain 1 or 0 instead of being hashed.
    return combine(h, lastItem ? 1 : 0);
}

QString EssentialsDetailRoutineCellModel::description() const
{
    return QStringLiteral("<EssentialsDetailRoutineCellModel: self.position=%1, self.title=%2, "
                          "self.track=%3, self.duration=%4, self.lastItem=%5>")
        .arg(position, title, track, duration, QString::number(lastItem ? 1 : 0));
}

bool operator==(const EssentialsDetailRoutineCellModel &a,
                const EssentialsDetailRoutineCellModel &b)
{
    return a.position == b.position && a.title == b.title && a.track == b.track &&
           a.duration == b.duration && a.lastItem == b.lastItem;
}
