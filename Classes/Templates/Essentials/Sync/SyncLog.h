/*
 * Declares the lcSync logging category and gathers the fixed message templates that the sync code
 * fills with its identifiers, counts and waits. Each template is an inline const QString, so every
 * file that includes the header shares one definition rather than keeping its own copy. The
 * summary sync messages come in three matching kinds (primary, archived and initial repeat), each
 * with a beginning, complete and failed line. The class detail messages follow one identifier
 * through being enqueued, attempted and then completed, abandoned or left unfinished.
 */
#pragma once

#include <QLoggingCategory>
#include <QString>

// The category itself is defined in SyncLog.cpp; every other file uses it through this
// declaration.
Q_DECLARE_LOGGING_CATEGORY(lcSync)

// The sync engine's log lines, kept in one place. "%1" after "SYNC" is the sync identifier.
namespace SyncLog {

// Summary sync
inline const QString beginningPrimary =
    QStringLiteral("SYNC %1 - Beginning EssentialsClassSummary sync. Is Initial: %2");
// The archived and initial-repeat variants take only the sync identifier; only the primary
// beginning line has a second placeholder, for whether the sync is initial.
inline const QString beginningArchived =
    QStringLiteral("SYNC %1 - (archived) - Beginning EssentialsClassSummary sync");
inline const QString beginningRecovery =
    QStringLiteral("SYNC %1 - (initial repeat) - Beginning EssentialsClassSummary sync");
inline const QString completePrimary = QStringLiteral("SYNC %1 - Sync Complete");
inline const QString completeArchived = QStringLiteral("SYNC %1 - (archived) - Sync Complete");
inline const QString completeRecovery =
    QStringLiteral("SYNC %1 - (initial repeat) - Sync Complete");
inline const QString failedPrimary = QStringLiteral("SYNC %1 - Sync Failed");
inline const QString failedArchived = QStringLiteral("SYNC %1 - (archived) - Sync Failed");
inline const QString failedRecovery = QStringLiteral("SYNC %1 - (initial repeat) - Sync Failed");
// %1 is the block size that the sync sends as its fetch limit.
inline const QString fetchLimit = QStringLiteral("Using fetch limit: %1");
inline const QString errorSavingSummaries =
    QStringLiteral("Error saving EssentialsClassSummary records");
// %1 is the number of summary records written in that commit.
inline const QString committedSummaries =
    QStringLiteral("Committed %1 EssentialsClassSummary records");
inline const QString errorDeletingSummaries =
    QStringLiteral("Error deleting EssentialsClassSummary records");
// %1 is the number of summary records removed in that commit.
inline const QString committedRemoval =
    QStringLiteral("Committed %1 EssentialsClassSummary records removal");

// Class detail sync
inline const QString enqueuing =
    QStringLiteral("Enqueuing background sync of EssentialsClass with identifier: %1");
inline const QString starting =
    QStringLiteral("Starting sync of EssentialsClass with identifier: %1");
inline const QString errorSavingClass = QStringLiteral("Error saving EssentialsClass records");
inline const QString attempting =
    QStringLiteral("Attempting background sync of EssentialsClass with identifier: %1");
inline const QString abandoning =
    QStringLiteral("Abandoning background sync of EssentialsClass with identifier: %1");
inline const QString completed =
    QStringLiteral("Completed background sync of EssentialsClass with identifier: %1");
inline const QString unableToComplete =
    QStringLiteral("Unable to complete background sync of EssentialsClass with identifier: %1");
// %1 is the current wait in seconds; the paired message below reports that writes are taken again.
inline const QString storeRefusesDetails =
    QStringLiteral("The database takes no writes: background class detail fetches wait %1 s, "
                   "then try again, longer each time it still refuses");
inline const QString storeTakesDetailsAgain =
    QStringLiteral("The database takes writes again: background class detail fetches go on");

// Straight to the system log: an exception caught where a sync starts.
inline const QString exceptionOccurred = QStringLiteral("Exception occurred: %1, %2");

} // namespace SyncLog
