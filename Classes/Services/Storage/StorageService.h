#pragma once

#include "Services/Storage/NewDatabaseFile.h"

#include <QString>
#include <functional>

namespace pt {
class Database;
struct Error;
} // namespace pt

// Opens the application's database and builds its schema. Created for one call and dropped.
class StorageService
{
public:
    // Called with the running count of failed statements; rolls the schema transaction back.
    using FailureRoutine = std::function<void(int failedStatements)>;

    // Opens "pulsetide.sqlite3" in the Documents folder and creates schema version 1 when the
    // stored version is below 1. False when the file cannot be opened for writing, is damaged,
    // comes from a newer version or the schema cannot be built (`error`, when given, says why);
    // nothing of a failed build is kept, so the next start tries again.
    bool open(pt::Error *error = nullptr);
    // Starts that open on the database queue ahead of time; the open() that follows answers
    // what it found. Building a new file's schema then overlaps the start-up steps before it.
    static void beginOpening();
    // Whether the run before this one ended cleanly. Until told so, an open reads every page of
    // the file for damage first, as after a crash; after a clean end it checks only the header,
    // the schema version and a write, and damage further in is met by the statement that
    // reaches it (RecordStore::DamageNotification). Set before the first open.
    static void setLastRunEndedCleanly(bool cleanly);

    // The file that the schema statements make in a new database, made ahead (at build time):
    // a new database is then this file copied into place instead of the statements run. The
    // image has to come from createByStatements(). An empty one (the default) is not used.
    static void useSchemaImage(const NewDatabaseFile::DatabaseImage &image);
    // Makes a new database file at `path` by running the schema statements, and closes it
    // again: what a schema image is made from. False (with `error`) when the open or the schema
    // fails.
    static bool createByStatements(const QString &path, pt::Error *error = nullptr);

    // Runs the schema statements from `position` when `schemaVersion` is below 1 and raises
    // it to 1 (in the database too). Stops at the first failing statement, after calling
    // failure; answers the position reached (the failing statement's, or the count).
    static int createSchemaV1SchemaVersionFailedAtCurrentPos(pt::Database &database,
                                                             int &schemaVersion,
                                                             const FailureRoutine &failure,
                                                             int position = 0);

    // Closes the database at termination; harmless when it is closed already.
    static void close();

    static inline const QString DatabaseFileName = QStringLiteral("pulsetide.sqlite3");
    static QString databasePath();
};
