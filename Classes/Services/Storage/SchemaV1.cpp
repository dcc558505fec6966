/*
 * Holds the SQL that builds the app's SQLite schema: one list of CREATE statements for a new
 * database, and a separate list of indexes to add afterwards. Each list is built once on first use
 * and returned by reference. Columns such as createdAt and updatedAt are declared TEXT, which
 * matches PTBaseRecord storing the dates it lists as ISO-8601 text, so text order follows time
 * order. Each table is keyed by a TEXT column named identifier, except PlaylistTrack, whose key
 * column is pk.
 */
#include "Services/Storage/SchemaV1.h"

namespace SchemaV1 {

// The static list is initialised once, on the first call and thread-safely under C++ rules, and it
// lives until exit, so callers may keep the returned reference. The tables use plain CREATE TABLE
// while their indexes use IF NOT EXISTS. Running the whole list on a database that already has
// these tables therefore stops at the first statement, so the list fits a new file.
const QStringList &statements()
{
    // Each CREATE INDEX comes after the CREATE TABLE of its table, because the table must exist
    // first. A NOT NULL column makes an insert without a value fail; for Program these are
    // ordinal, name, masterTemplate, templateKey and customerTemplateIdentifier, and such a
    // refusal is what applyServerPrograms logs and skips. The Account index rejects a second row
    // with the same (account, customerIdentifier) pair. PlaylistTrack allows one track at several
    // positions of a playlist, but not twice at the same position. Track.bytes and Download.bytes
    // become 0 when an insert leaves them out.
    static const QStringList list = {
        QStringLiteral(
            "CREATE TABLE Account (identifier TEXT PRIMARY KEY, account TEXT NOT NULL, "
            "encryptedAuthenticationToken BLOB NULL, customerIdentifier TEXT NOT NULL, "
            "firstName TEXT NULL, middleName TEXT NULL, lastName TEXT NULL, dob REAL NULL, "
            "city TEXT NULL, state TEXT NULL, postCode TEXT NULL, country TEXT NULL, "
            "gender TEXT NULL, email TEXT NULL, photoURL TEXT NULL, createdAt TEXT NOT NULL, "
            "updatedAt TEXT NOT NULL, serverCreatedAt TEXT NOT NULL, "
            "serverUpdatedAt TEXT NOT NULL)"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS account_customerIdentifer ON Account "
                       "(account, customerIdentifier)"),
        QStringLiteral(
            "CREATE TABLE Subscription (identifier TEXT PRIMARY KEY, status TEXT NOT NULL, "
            "expiry TEXT NOT NULL, serverTime TEXT NOT NULL, price INTEGER NOT NULL, "
            "currency TEXT, userPrice INTEGER NOT NULL, userCurrency TEXT, "
            "userCurrencySymbol TEXT, pauseMonthsLeft INTEGER NOT NULL, "
            "createdAt TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE SubscriptionCheck (identifier TEXT PRIMARY KEY, "
                       "time TEXT NOT NULL, result TEXT NOT NULL)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS subscriptioncheck_time ON SubscriptionCheck (time)"),
        QStringLiteral("CREATE TABLE SubscriptionNotice (identifier TEXT PRIMARY KEY, "
                       "time TEXT NOT NULL, type TEXT NOT NULL)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS subscriptionnotice_time ON SubscriptionNotice (time)"),
        QStringLiteral(
            "CREATE TABLE Program (identifier TEXT PRIMARY KEY, ordinal INTEGER NOT NULL, "
            "name TEXT NOT NULL, masterTemplate TEXT NOT NULL, templateKey TEXT NOT NULL, "
            "customerTemplateIdentifier TEXT NOT NULL, unlockTitle TEXT, unlockBody TEXT, "
            "unlockArtwork TEXT, unlockVideo TEXT)"),
        QStringLiteral(
            "CREATE TABLE EssentialsClassSummary (identifier TEXT PRIMARY KEY, "
            "title TEXT NOT NULL, releaseDate TEXT NOT NULL, artworkURL TEXT, "
            "programIdentifier TEXT NOT NULL, createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL, "
            "serverCreatedAt TEXT NOT NULL, serverUpdatedAt TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS essentials_class_summary_releasedate ON "
                       "EssentialsClassSummary (releaseDate)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS essentials_class_summary_programIdentifier ON "
                       "EssentialsClassSummary (programIdentifier)"),
        QStringLiteral(
            "CREATE TABLE EssentialsClass (identifier TEXT PRIMARY KEY, complete BOOL NOT NULL, "
            "title TEXT NOT NULL, status TEXT NOT NULL, releaseDate TEXT NOT NULL, "
            "programIdentifier TEXT NOT NULL, playlistIdentifier TEXT, playlistMode TEXT, "
            "totalTimeSeconds INTEGER NOT NULL, artworkURL TEXT, createdAt TEXT NOT NULL, "
            "updatedAt TEXT NOT NULL, serverCreatedAt TEXT NOT NULL, "
            "serverUpdatedAt TEXT NOT NULL)"),
        QStringLiteral(
            "CREATE TABLE EssentialsRoutine (identifier TEXT PRIMARY KEY, "
            "classIdentifier TEXT NOT NULL, position INTEGER NOT NULL, title TEXT NOT NULL, "
            "longDescription TEXT, shortDescription TEXT, totalTimeSeconds INTEGER NOT NULL, "
            "videoURL TEXT, createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS EssentialsRoutine_classIdentifier ON "
                       "EssentialsRoutine (classIdentifier)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS EssentialsRoutine_classIdentifier_position ON "
                       "EssentialsRoutine (classIdentifier, position)"),
        QStringLiteral("CREATE TABLE EssentialsExercise (identifier TEXT PRIMARY KEY, "
                       "classIdentifier TEXT NOT NULL, routineIdentifier TEXT NOT NULL, "
                       "position INTEGER NOT NULL, shade TEXT, divider INTEGER NOT NULL, "
                       "createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS EssentialsExercise_routineIdentifier ON "
                       "EssentialsExercise (routineIdentifier)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS EssentialsExercise_routineIdentifier_position ON "
            "EssentialsExercise (routineIdentifier, position)"),
        QStringLiteral("CREATE TABLE EssentialsExerciseColumn (identifier TEXT PRIMARY KEY, "
                       "exerciseIdentifier TEXT NOT NULL, position INTEGER NOT NULL, value TEXT, "
                       "createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS EssentialsExerciseColumn_exerciseIdentifier ON "
                       "EssentialsExerciseColumn (exerciseIdentifier)"),
        QStringLiteral("CREATE TABLE EssentialsGuide (identifier TEXT PRIMARY KEY, title TEXT, "
                       "body TEXT, artworkURL TEXT, videoURL TEXT, createdAt TEXT NOT NULL, "
                       "updatedAt TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE Playlist (identifier TEXT PRIMARY KEY, title TEXT, "
                       "mode TEXT NOT NULL, artworkURL TEXT, createdAt TEXT NOT NULL, "
                       "updatedAt TEXT NOT NULL)"),
        QStringLiteral(
            "CREATE TABLE PlaylistTrack (pk TEXT PRIMARY KEY, playlistIdentifier TEXT NOT NULL, "
            "trackIdentifier TEXT NOT NULL, position INTEGER NOT NULL, createdAt TEXT NOT NULL, "
            "updatedAt TEXT NOT NULL, "
            "UNIQUE (playlistIdentifier, trackIdentifier, position))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS playlisttrack_playlistIdentifier ON "
                       "PlaylistTrack (playlistIdentifier, position)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS playlisttrack_trackIdentifier ON "
                       "PlaylistTrack (trackIdentifier)"),
        QStringLiteral(
            "CREATE TABLE Track (identifier TEXT PRIMARY KEY, title TEXT, artist TEXT, "
            "durationSeconds INTEGER NOT NULL, bpm INTEGER NOT NULL, playCount INTEGER NOT NULL, "
            "likesCount INTEGER NOT NULL, genre TEXT, category TEXT, audioURL TEXT, "
            "bytes INTEGER NOT NULL DEFAULT 0, createdAt TEXT NOT NULL, "
            "updatedAt TEXT NOT NULL)"),
        QStringLiteral(
            "CREATE TABLE Download (identifier TEXT PRIMARY KEY, url TEXT NOT NULL, "
            "session TEXT NOT NULL, bytes INTEGER NOT NULL DEFAULT 0, error INTEGER NOT NULL, "
            "errorCode INTEGER NOT NULL, createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL)"),
    };
    // The same list object is returned on every call, unchanged after its first build.
    return list;
}

// Indexes kept apart from statements(). Each uses IF NOT EXISTS, so running them on a database
// that already has them, or on one just made from statements(), succeeds without change. An index
// that already exists under the same name is left as it is, even if its columns differ.
const QStringList &addedIndexes()
{
    // An index on EssentialsClassSummary.serverUpdatedAt for queries that filter or sort by that
    // column; the table from statements() must already exist.
    static const QStringList list = {
        QStringLiteral("CREATE INDEX IF NOT EXISTS essentials_class_summary_serverUpdatedAt ON "
                       "EssentialsClassSummary (serverUpdatedAt)"),
    };
    // Like statements(), this returns a reference to one static list built on the first call.
    return list;
}

} // namespace SchemaV1
