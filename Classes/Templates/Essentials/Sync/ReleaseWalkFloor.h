#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// How far the first walk of an empty store by release date has got, kept in the user defaults
// until that walk reaches the oldest class.
//
// While that walk is unfinished the store's earliest release date is no position to go on
// from: the next sync's pass by update time brings classes of every release date, old ones
// too, and a walk starting below them would pass over the classes between them and where the
// first walk stopped. So the walk's position is kept apart from the stored summaries, and a
// walk that starts while it is set goes on from it.
namespace ReleaseWalkFloor {

inline const QString DefaultsKey = QStringLiteral("EssentialsSyncService_releaseWalkFloor");

std::optional<QDateTime> current();
// Written when a walk starts and after each page it committed, never before the commit: a
// crash can only leave the floor above where the walk got, and going on from there repeats a
// stretch of the catalogue, which is safe. A fraction of a second rounds up for the same reason.
void set(const QDateTime &anchor);
void clear();

} // namespace ReleaseWalkFloor
