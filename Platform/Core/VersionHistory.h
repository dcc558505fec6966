#pragma once

#include <QString>
#include <QStringList>

namespace pt {

// The application's version and build history: each launch adds the bundle's version
// ("CFBundleShortVersionString") and build ("CFBundleVersion") to lists of the distinct values
// seen, in the order first seen, kept in the user defaults across runs.
namespace VersionHistory {

// Records this launch; called once at start-up.
void trackLaunch();
// The same on a worker, returning at once: storing the lists waits for the disk. The lists read
// below, and the application's end, wait for it.
void trackLaunchInBackground();
// Hold the background record's write back until releaseWrites(), for a caller whose own disk
// work must not share the disk with it (reads of the user defaults never wait for it). Reading
// the lists below, trackLaunch() and the application's end write a held record at once.
void holdWrites();
void releaseWrites();

QString currentVersion();
QString currentBuild();
QStringList versionHistory();
QStringList buildHistory();

inline const QString versionsKey = QStringLiteral("VersionHistory_versions");
inline const QString buildsKey = QStringLiteral("VersionHistory_builds");

} // namespace VersionHistory

} // namespace pt
