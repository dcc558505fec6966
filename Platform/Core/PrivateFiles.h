#pragma once

#include <QString>

class QFileDevice;

namespace pt {

// The member's data is readable by the member alone: folders 0700, files 0600. The modes are
// set here rather than left to the process umask, so they hold whatever umask we start under.
namespace PrivateFiles {

// Creates the folder and any missing parents, each new one 0700. Folders that already exist
// keep their mode. Answers whether the folder exists afterwards.
bool ensureDirectory(const QString &dir);
// Narrows a folder of ours that already exists to 0700.
bool restrictDirectory(const QString &dir);
// For files that a library creates on its own (SQLite, QSettings): makes sure the file exists
// before the library opens it, and is 0600, also when an earlier version left it wider (a file
// the member made read-only keeps that).
// A library that writes through a temporary file and renames it keeps this mode.
bool prepareFile(const QString &path);
// Narrows a file that is already open (a QSaveFile's temporary, say) to 0600 before anything
// is written into it.
bool restrictOpenFile(const QFileDevice &file);

} // namespace PrivateFiles

} // namespace pt
