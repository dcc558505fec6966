#pragma once

#include "Platform/Core/Error.h"

#include <QString>
#include <QStringList>

namespace pt {

// The application's data folder (--home, PULSETIDE_HOME or the XDG default) holds the member's
// database, options, stored sign-in and downloads, so no other user may own it, write to it or
// swap it for a folder of their own.
namespace DataFolder {

// Readies the folder before anything reads or writes it: makes it when missing (0700), follows
// a link to the folder it names when the member or root owns the link, and refuses a folder
// that another user owns, that others can write (by its mode, where its group counts only when
// it is the member's own private group, or by an access list entry), or whose parent others
// can write without the sticky bit that stops them renaming it. A folder it takes is narrowed
// to 0700; when it was open to others and holds one of `applicationFiles` (paths relative to
// it: the application's database or options), so is everything of the member's under it.
//
// Answers the folder's real path, which the application uses from then on so that a link cannot
// be pointed elsewhere while it runs, or why the folder cannot be used, for the member.
Result<QString> claim(const QString &path, const QStringList &applicationFiles);

} // namespace DataFolder

} // namespace pt
