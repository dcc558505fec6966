#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Folders, backup exclusion, durations and the way back to the main thread. Every
// operation is safe from any thread except where noted. The image helper of the same
// family lives in Utility/UI/PulsetideImageUtility.h (it needs the UI layer).
namespace PulsetideUtility {

// The extended attribute (freedesktop "Common Extended Attributes") that tells backup
// tools to leave an item out: "false" means "not included in backups".
inline constexpr char BackupAttributeName[] = "user.xdg.robots.backup";
inline constexpr char BackupAttributeExcludedValue[] = "false";

// File URL of the application's Documents folder; an empty URL when it cannot be named.
QUrl applicationDocumentsDirectory();
// The Documents URL with the name appended as one path component; empty without Documents.
QUrl applicationDocumentsDirectoryWithSubdirectoryName(const QString &name);
// Documents/Downloads, where track files live. Not created here.
QUrl downloadDirectory();

// Creates the folder and every missing parent; an existing folder is left as it is.
// A failure is written to the system log ("ERROR: ...") and answered with false.
bool createDirectoryPathIfMissing(const QUrl &folder);

// Marks an existing item as excluded from backups. False when the item does not exist
// (nothing is logged) or the mark could not be set (logged to the system log).
bool addSkipBackupAttributeToItemAtURL(const QUrl &item);
// Whether the item carries the exclusion mark.
bool isExcludedFromBackup(const QUrl &item);

// "m:ss" with whole minutes (not capped at 59) and two-digit seconds. Zero seconds give
// "0:00" only when showZeroSeconds is set, else an empty text.
QString formattedDurationShowZeroSeconds(uint seconds, bool showZeroSeconds);
QString formattedDuration(uint seconds);

// Runs the callable on the main thread and returns once it has run: inline when already
// there, else the calling worker blocks until the main thread has run it. The caller must
// not hold anything the main thread may be waiting for. An empty callable does nothing.
void pt_executeOnMainThread(const std::function<void()> &block);

} // namespace PulsetideUtility
