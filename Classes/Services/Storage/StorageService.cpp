#include "Services/Storage/StorageService.h"

#include "Platform/Core/AppPaths.h"
#include "Platform/Core/Logging.h"
#include "Platform/Storage/RecordStore.h"
#include "Platform/Storage/StorageLogging.h"
#include "Services/Storage/NewDatabaseFile.h"
#include "Services/Storage/SchemaV1.h"

#include <atomic>
#include <mutex>

namespace {

constexpr int kSchemaVersion1 = 1;

// The indexes are an aid, not part of the schema's contract: one that cannot be made now (a full
// disk, a table missing) leaves its query slower, never the open failed.
void ensureAddedIndexes(pt::Database &database)
{
    for (const QString &statement : SchemaV1::addedIndexes()) {
        if (!database.execute(statement))
            qCWarning(lcStorage) << "Cannot create an index:" << database.lastError().toString();
    }
}

// Builds every schema version up to the current one inside one transaction, so that a failure
// leaves neither tables nor a raised version behind.
bool buildSchemaVersion(pt::Database &database, int &schemaVersion)
{
    const int storedVersion = schemaVersion;
    if (storedVersion > kSchemaVersion1) {
        // Its tables may differ in ways this version cannot know; writing to them could
        // damage what the newer version keeps there.
        database.setLastError(pt::Error{
            pt::RecordStore::SchemaRefusedDomain, storedVersion,
            QStringLiteral("it comes from a newer version of the application (schema version "
                           "%1; this version knows up to %2)")
                .arg(storedVersion)
                .arg(kSchemaVersion1)});
        return false;
    }
    if (storedVersion == kSchemaVersion1)
        return true;
    if (!database.beginTransaction())
        return false;
    bool failed = false;
    const auto failure = [&database, &failed](int failedStatements) {
        failed = true;
        qCWarning(lcStorage) << "Schema statement failed (" << failedStatements
                             << "failed):" << database.lastError().toString();
        database.rollback();
    };
    StorageService::createSchemaV1SchemaVersionFailedAtCurrentPos(database, schemaVersion, failure,
                                                                  0);
    if (failed) {
        schemaVersion = storedVersion;
        return false;
    }
    // A new file gets them in the same commit: one disk sync on a first start, not two.
    ensureAddedIndexes(database);
    if (!database.commit()) {
        if (database.inTransaction())
            database.rollback();
        schemaVersion = storedVersion;
        return false;
    }
    return true;
}

bool buildSchema(pt::Database &database, int &schemaVersion)
{
    if (!buildSchemaVersion(database, schemaVersion))
        return false;
    ensureAddedIndexes(database);
    return true;
}

// Guards g_schemaImage: set on the main thread before the first open, read on the database
// queue.
std::mutex g_schemaImageMutex;
NewDatabaseFile::DatabaseImage g_schemaImage;
// On the database queue, ahead of the open: a database that does not exist yet starts as the
// schema image. The open that follows finds schema version 1 and runs no statement. Answers
// whether the image was put in place now.
bool installSchemaImageIfNew(const QString &path)
{
    NewDatabaseFile::DatabaseImage image;
    {
        std::lock_guard lock(g_schemaImageMutex);
        image = g_schemaImage;
    }
    if (image.size <= 0)
        return false;
    const auto outcome = NewDatabaseFile::installIfNew(path, image);
    if (outcome.failure) {
        // The statements still make it, as they would without an image.
        qCWarning(lcStorage) << "The new database is made by its statements:" << *outcome.failure;
    }
    return outcome.installed;
}

// Set on the main thread before the first open, read by the open on the database queue.
std::atomic_bool g_lastRunEndedCleanly{false};

pt::RecordStore::DamageCheck damageCheck()
{
    return g_lastRunEndedCleanly ? pt::RecordStore::DamageCheck::Header
                                 : pt::RecordStore::DamageCheck::EveryPage;
}

} // namespace

bool StorageService::open(pt::Error *error)
{
    const QString path = databasePath();
    pt::SystemLog::write(QStringLiteral("DB path: %1").arg(path));
    // An open begun ahead has put the image in place already; this one then only answers.
    return pt::RecordStore::open(path, buildSchema, error, installSchemaImageIfNew, damageCheck());
}

void StorageService::beginOpening()
{
    pt::RecordStore::beginOpen(databasePath(), buildSchema, installSchemaImageIfNew, damageCheck());
}

void StorageService::setLastRunEndedCleanly(bool cleanly)
{
    g_lastRunEndedCleanly = cleanly;
}

void StorageService::useSchemaImage(const NewDatabaseFile::DatabaseImage &image)
{
    std::lock_guard lock(g_schemaImageMutex);
    g_schemaImage = image;
}

bool StorageService::createByStatements(const QString &path, pt::Error *error)
{
    const bool created = pt::RecordStore::open(path, buildSchema, error);
    pt::RecordStore::close();
    return created;
}

int StorageService::createSchemaV1SchemaVersionFailedAtCurrentPos(pt::Database &database,
                                                                  int &schemaVersion,
                                                                  const FailureRoutine &failure,
                                                                  int position)
{
    if (schemaVersion >= kSchemaVersion1)
        return position;
    const QStringList &statements = SchemaV1::statements();
    int failedStatements = 0;
    for (; position < statements.size(); ++position) {
        if (!database.execute(statements.at(position))) {
            if (failure)
                failure(++failedStatements);
            return position;
        }
    }
    // Written inside the caller's transaction, so the version rises only with the tables.
    if (!database.setUserVersion(kSchemaVersion1)) {
        if (failure)
            failure(++failedStatements);
        return position;
    }
    schemaVersion = kSchemaVersion1;
    return position;
}

void StorageService::close()
{
    pt::RecordStore::close();
}

QString StorageService::databasePath()
{
    return pt::AppPaths::documents() + QLatin1Char('/') + DatabaseFileName;
}
