#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QString>
#include <optional>

class QFile;

namespace pt {

// The member's data is readable by the member alone: folders 0700, files 0600. The modes are
// set here rather than left to the process umask, so they hold whatever umask we start under.
//
// A private file is never reached through a symbolic link, never one with a second name (a
// hard link) and never one another user owns: a link left in the data folder would carry our
// writes, or a chmod, to a file elsewhere, and another user's file is one they can read and
// change under us. The errors these answer say
// why in words that follow "cannot be opened: " ("it is a symbolic link", ...), and callers
// must act on them.
namespace PrivateFiles {

inline const QString ErrorDomain = QStringLiteral("file");

// Creates the folder and any missing parents, each new one 0700. Folders that already exist
// keep their mode. Answers whether the folder exists afterwards.
bool ensureDirectory(const QString &dir);
// Narrows a folder of ours that already exists (not a link to one) to 0700.
[[nodiscard]] std::optional<Error> restrictDirectory(const QString &dir);
// Narrows every folder and file of the member's under the folder to the member alone, keeping
// the owner's own bits; links are not followed and other users' entries are left alone. Walks
// on past an entry it cannot narrow and answers the first such failure.
[[nodiscard]] std::optional<Error> restrictContents(const QString &dir);
// For files that a library creates on its own (SQLite, QSettings): makes sure the file exists
// before the library opens it (made new with O_EXCL), is a regular file of the member's and not
// a link, and is 0600, also when an earlier version left it wider (a file the member made
// read-only keeps that).
// A library that writes through a temporary file and renames it keeps this mode.
[[nodiscard]] std::optional<Error> prepareFile(const QString &path);
// Opens the file read-only for a lock (flock() needs no write access, so a file the member
// write-protected still locks), made new (0600, O_EXCL) when missing and narrowed as
// prepareFile() narrows; never through a link, never another user's file, never blocking on a
// FIFO in its place. The descriptor is the caller's to close; `made` (when given) says whether
// this call made the file.
[[nodiscard]] Result<int> openLockFile(const QString &path, bool *made = nullptr);
// Opens the file for reading and writing into `file`, made new (0600, O_EXCL) when missing;
// never through a link, never another user's file.
[[nodiscard]] std::optional<Error> openFile(QFile &file, const QString &path);
// The whole file, read without following a link; nothing when there is no file.
[[nodiscard]] Result<std::optional<QByteArray>> readFile(const QString &path);
// Replaces the file whole: the bytes go to a new 0600 file beside it (O_EXCL), reach the disk,
// and are renamed into place, so that a reader finds the old file or the new one and a link in
// the file's place is replaced rather than followed.
[[nodiscard]] std::optional<Error> writeFile(const QString &path, const QByteArray &contents);

} // namespace PrivateFiles

} // namespace pt
