#include "Platform/Storage/RecordStore.h"

#include "Platform/Core/FreedMemory.h"
#include "Platform/Core/MemoryWarning.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PrivateFiles.h"
#include "Platform/Storage/DamageWatch.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Platform/Storage/RecordTable.h"
#include "Platform/Storage/SqlValue.h"
#include "Platform/Storage/SqliteProcess.h"
#include "Platform/Storage/StorageLogging.h"

#include <QFileInfo>
#include <QHash>
#include <QMetaProperty>
#include <QUuid>
#include <optional>
#include <sqlite3.h>
#include <unordered_map>

#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

namespace pt {

namespace {

// Where each of the table's columns is among the statement's result columns; -1 where the
// statement does not select it.
QList<int> sourceColumnsOf(const SqlStatement &statement, const RecordTable &table)
{
    const QStringList names = statement.columnNames();
    QList<int> sourceColumn;
    sourceColumn.reserve(table.columns.size());
    for (const QString &column : table.columns)
        sourceColumn.append(int(names.indexOf(column)));
    return sourceColumn;
}

// Writes the properties of the columns the statement's current row holds. The caller holds the
// record's lock.
void readColumns(Record &record, const SqlStatement &statement, const RecordTable &table,
                 const QList<int> &sourceColumn)
{
    for (qsizetype i = 0; i < table.columns.size(); ++i) {
        if (sourceColumn.at(i) < 0)
            continue;
        const QVariant value = record.unserializedRepresentationOfDatabaseValueForPropertyNamed(
            statement.value(sourceColumn.at(i)), table.columns.at(i));
        table.metaProperties.at(i).writeOnGadget(&record, value);
    }
}

// What a failed open or a later statement says of a damaged file.
QString damagedReason(const QString &detail)
{
    return QStringLiteral("the database is damaged: %1").arg(detail);
}

// The layer's state. Every member is touched only on the database queue.
class Store final : public TransactionListener, public MemoryPressure::Client
{
public:
    Store()
    {
        configureSqliteProcess();
#ifdef Q_OS_LINUX
        // Named so that profiles and thread lists tell the database queue apart.
        queue.async([] { pthread_setname_np(pthread_self(), "pt.database"); });
#endif
        MemoryPressure::registerClient(this);
    }
    ~Store() override
    {
        MemoryPressure::unregisterClient(this);
        closeNow();
    }

    // Once the caches have let their records go, what is left of them in the identity map
    // (a released record's memory stays until its entry goes) and SQLite's unused pages go too,
    // and the allocator hands what they took back to the system. Asked from any thread; the
    // work waits for the queue.
    void purge() override
    {
        queue.async([this] {
            m_identities.sweep();
            if (m_handle)
                sqlite3_db_release_memory(m_handle);
            FreedMemory::returnToSystem();
        });
    }

    // On failure `error` says why (when given).
    bool openAt(const QString &path, const SchemaBuilder &builder,
                const RecordStore::FileMaker &makeIfNew, RecordStore::DamageCheck check,
                Error *error);
    void closeNow();

    RecordTable *table(const QMetaObject &meta);
    SaveResult save(const RecordPtr &record, std::optional<HashedKey<QString>> *savedKey = nullptr);
    SaveResult remove(const RecordPtr &record);
    RecordList rows(RecordPtr (*create)(), SqlStatement &statement, const RecordTable &table);
    QHash<QString, RecordPtr> storedWithKeys(RecordPtr (*create)(), const RecordTable &table,
                                             const QStringList &keys);
    SaveResult removeWhere(RecordPtr (*create)(), const RecordTable &table,
                           const QString &condition, const QVariantList &arguments,
                           RecordList &removed);
    RecordPtr createWithKey(RecordPtr (*create)(), const RecordTable &table, const QVariant &key);
    void willChangeMemoryOnlyState(Record &record);

    // Prepared queries, kept by their SQL for the next call. A statement in use is out of the
    // cache, so a query made while another one steps prepares its own.
    SqlStatement takeStatement(const QString &sql);
    void putBack(const QString &sql, SqlStatement statement);

    void transactionCommitted() override;
    void transactionRolledBack() override
    {
        m_journal.restore(m_identities);
    }

    // Callers wait for nearly every block (reads, saves, a class tree's transaction): a block
    // runs on the caller's thread when the queue is idle, beside the records it just made.
    DispatchQueue queue{QStringLiteral("com.pulsetide.RecordStore.database"),
                        DispatchQueue::SyncBlocks::OnCallerWhenIdle};
    std::unique_ptr<Database> database;
    IdentityMap m_identities;

    // What an open begun ahead of its caller found, until open() takes it.
    struct BegunOpen
    {
        QString path;
        bool opened = false;
        Error error;
    };
    std::optional<BegunOpen> begunOpen;

private:
    void announce(const RecordTable &table, RecordChange change, const RecordPtr &record);
    // A statement met damage: nothing commits from here on. During the open, the open fails;
    // once open, the owner is told.
    void damageFound(const Error &error);

    sqlite3 *m_handle = nullptr;
    bool m_openFinished = false;
    std::optional<Error> m_damage; // the first damage met since the open began
    std::unordered_map<const QMetaObject *, std::unique_ptr<RecordTable>> m_tables;
    std::unordered_map<QString, SqlStatement> m_statements;
    RecordJournal m_journal;
};

Store &store()
{
    static Store instance;
    return instance;
}

bool Store::openAt(const QString &path, const SchemaBuilder &builder,
                   const RecordStore::FileMaker &makeIfNew, RecordStore::DamageCheck check,
                   Error *error)
{
    closeNow();
    const bool madeSound = makeIfNew && makeIfNew(path);
    const auto failed = [this, error](int code, const QString &message) {
        if (error)
            *error = Error{QStringLiteral("sqlite"), code, message};
        closeNow();
        return false;
    };
    // Owner-only before SQLite opens it: its journal and WAL files take the database's mode.
    // A link or another user's file in its place is refused, never written through.
    if (const auto refused = PrivateFiles::prepareFile(path))
        return failed(SQLITE_CANTOPEN, refused->message);
    sqlite3 *handle = nullptr;
    // Only the database queue ever uses the connection, one block at a time: SQLite's own
    // connection mutex would be taken and released around every call for nothing.
    const int code = sqlite3_open_v2(path.toUtf8().constData(), &handle,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                         SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                                     nullptr);
    if (code != SQLITE_OK) {
        sqlite3_close_v2(handle);
        return failed(code, QString::fromUtf8(sqlite3_errstr(code)));
    }
    sqlite3_busy_timeout(handle, 10000);
    // Room for a catalogue of some thousand classes with its indexes, so that the queries that
    // scan a table (the summary anchors) read it from memory rather than page by page from
    // the file again; SQLite's default is 2 MiB.
    sqlite3_exec(handle, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
    m_handle = handle;
    database = std::make_unique<Database>(handle, this);
    DamageWatch::watch(handle, [this](const Error &damage) { damageFound(damage); });
    // SQLite quietly falls back to reading when the file is write-protected; every save would
    // then fail later, one by one.
    if (sqlite3_db_readonly(handle, "main") == 1)
        return failed(SQLITE_READONLY, QStringLiteral("the database file is read-only"));

    const int stored = database->userVersion();
    if (stored < 0) {
        // SQLite's own words say it best here ("file is not a database").
        const Error &cause = database->lastError();
        return failed(cause.code, cause.message);
    }
    // Every page only when asked (after a run that did not end cleanly): a start otherwise pays
    // for reading the whole file, and damage further in is met by the statement reaching it.
    const bool readEveryPage = !madeSound && check == RecordStore::DamageCheck::EveryPage;
    if (const auto damage = readEveryPage ? database->firstDamage() : std::nullopt)
        return failed(SQLITE_CORRUPT, damagedReason(*damage));
    // SQLite opens a writable file in a folder that takes no new files, and then fails every
    // write, one by one, when it cannot make its journal beside it.
    if (!madeSound && !database->probeWrite()) {
        const Error &cause = database->lastError();
        const int primary = cause.code & 0xff;
        if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_PERM) {
            return failed(cause.code,
                          QStringLiteral("its folder %1 is not writable, so no journal can be "
                                         "made there (%2)")
                              .arg(QFileInfo(path).absolutePath(), cause.message));
        }
        // A full disk, say: reads still work, and each write reports its own failure.
        qCWarning(lcStorage) << "The database takes no writes now:" << cause.toString();
    }
    int version = stored;
    bool built = !builder || builder(*database, version);
    if (database->inTransaction()) {
        qCWarning(lcStorage) << "The schema builder left a transaction open";
        database->rollback();
        built = false;
    }
    // The truer cause when the builder (or an index it adds) read a damaged page.
    if (m_damage)
        return failed(m_damage->code, damagedReason(m_damage->message));
    if (!built) {
        const Error &cause = database->lastError();
        if (cause.domain == RecordStore::SchemaRefusedDomain)
            return failed(cause.code, cause.message);
        return failed(cause.code, QStringLiteral("building the schema failed at version %1: %2")
                                      .arg(stored)
                                      .arg(cause.message));
    }
    // The builder may have written the version inside its own transaction already.
    if (version != database->userVersion() && !database->setUserVersion(version)) {
        const Error &cause = database->lastError();
        return failed(cause.code,
                      QStringLiteral("cannot store the schema version: %1").arg(cause.message));
    }
    m_openFinished = true;
    return true;
}

void Store::damageFound(const Error &error)
{
    database->refuseCommits();
    if (m_damage)
        return;
    m_damage = error;
    if (!m_openFinished)
        return; // the open fails with it
    const QString reason = damagedReason(error.message);
    qCCritical(lcStorage).noquote()
        << QStringLiteral("A statement found %1; nothing is written to it from now on").arg(reason);
    NotificationCenter::defaultCenter().postOnMainThread(
        Notification{RecordStore::DamageNotification, {},
                     QVariantMap{{RecordStore::DamageReasonKey, reason}}});
}

void Store::closeNow()
{
    begunOpen.reset();
    m_openFinished = false;
    m_damage.reset();
    if (!m_handle)
        return;
    DamageWatch::unwatch(m_handle);
    if (database->inTransaction())
        database->rollback();
    m_journal.clear();
    m_statements.clear(); // finalizes the cached statements before the connection goes
    m_tables.clear();
    m_identities.clear();
    database.reset();
    sqlite3_close_v2(m_handle);
    m_handle = nullptr;
}

RecordTable *Store::table(const QMetaObject &meta)
{
    if (!database)
        return nullptr;
    auto it = m_tables.find(&meta);
    if (it != m_tables.end())
        return it->second.get();
    auto loaded = RecordTable::load(*database, meta);
    if (!loaded)
        return nullptr; // looked up again next time: the schema may still be created
    RecordTable *table = loaded.get();
    m_tables.emplace(&meta, std::move(loaded));
    return table;
}

void Store::announce(const RecordTable &table, RecordChange change, const RecordPtr &record)
{
    if (database->inTransaction())
        m_journal.holdNotice(table.name, change, record);
    else
        RecordNotices::publish(table.name, change, record);
}

void Store::transactionCommitted()
{
    RecordNotices::publishAll(m_journal.takeNotices());
}

SaveResult Store::save(const RecordPtr &record, std::optional<HashedKey<QString>> *savedKey)
{
    RecordTable *table = record ? this->table(*record->recordMetaObject()) : nullptr;
    if (!table)
        return SaveResult::Failed;
    // Checked before the record's lock is taken: noticing the loss puts memory back.
    const bool refused = database->transactionLost();
    auto lock = RecordAccess::lock(*record);
    Q_ASSERT(dynamic_cast<void *>(record.get()) == static_cast<void *>(record.get()));

    // Whatever goes wrong from here on, the record reads what its row holds again.
    const auto unsaved = [&](SaveResult result) {
        RecordAccess::restoreStoredValues(*record, *table);
        return result;
    };
    if (refused) {
        qCWarning(lcStorage) << "Not saving a" << table->name
                             << ": the transaction was rolled back after an error";
        return unsaved(SaveResult::Failed);
    }
    // The key as the record holds it, before any hook runs; the key as stored is checked again
    // once the row is serialized. Read in its stored form: a string key is handed over as it is.
    if (table->storedKeyIsEmpty(*record)) {
        qCWarning(lcStorage) << "Refusing to save a" << table->name << "without a primary key";
        return unsaved(SaveResult::Failed);
    }
    const bool exists = record->existsInDatabase();
    if (exists) {
        const std::vector<QVariant> current = RecordAccess::serializeRow(*record, *table);
        const auto &stored = RecordAccess::storedValues(*record);
        bool unchanged = stored.size() == current.size();
        for (size_t i = 0; unchanged && i < current.size(); ++i)
            unchanged = SqlValue::equal(current[i], stored[i]);
        if (unchanged) {
            if (savedKey)
                savedKey->emplace(RecordAccess::storedKey(*record));
            return SaveResult::NoChanges;
        }
    }
    // Noted before the hooks and the statement, so that a rollback also undoes a save that
    // failed after the caller had changed the record.
    if (database->inTransaction())
        m_journal.noteBeforeChange(record, *table);
    if (!(exists ? record->shouldUpdate() : record->shouldInsert()))
        return unsaved(SaveResult::Refused);
    std::vector<QVariant> row =
        RecordAccess::serializeRow(*record, *table); // after the hook's stamps
    QString keyText = RecordAccess::keyText(row.front());
    if (keyText.isEmpty())
        return unsaved(SaveResult::Failed);
    // Hashed once here for the identity map and handed to the caller for its caches.
    const HashedKey<QString> key(std::move(keyText));

    SqlStatement &statement = exists ? table->update : table->insert;
    if (exists)
        row.push_back(RecordAccess::storedValues(*record).front()); // WHERE key = the stored one
    const bool ran = statement.bind(row.data(), qsizetype(row.size())) && statement.run();
    if (exists)
        row.pop_back();
    if (!ran) {
        database->setLastError(statement.error());
        qCWarning(lcStorage) << "Saving a" << table->name
                             << "failed:" << statement.error().toString();
        const SaveResult failed = unsaved(SaveResult::Failed);
        lock.unlock();
        database->transactionLost(); // puts memory back when the error ended the transaction
        return failed;
    }
    if (exists && database->changes() == 0) {
        qCWarning(lcStorage) << "Saving a" << table->name << "found no stored row";
        return unsaved(SaveResult::Failed);
    }

    if (exists && RecordAccess::storedKey(*record) != key.key)
        m_identities.removeIf(*table, RecordAccess::storedKey(*record), record.get());
    RecordAccess::storedValues(*record) = std::move(row);
    RecordAccess::storedKey(*record) = key.key;
    RecordAccess::setExists(*record, true);
    m_identities.put(*table, key, record);
    lock.unlock();
    if (savedKey)
        *savedKey = key;
    announce(*table, exists ? RecordChange::Update : RecordChange::Insert, record);
    return SaveResult::Succeeded;
}

SaveResult Store::remove(const RecordPtr &record)
{
    RecordTable *table = record ? this->table(*record->recordMetaObject()) : nullptr;
    if (!table)
        return SaveResult::Failed;
    auto lock = RecordAccess::lock(*record);
    const QVariant keyValue = record->existsInDatabase()
                                  ? RecordAccess::storedValues(*record).front()
                                  : RecordAccess::serializeColumn(*record, *table, 0);
    const QString key = RecordAccess::keyText(keyValue);
    if (key.isEmpty())
        return SaveResult::Failed;
    lock.unlock();
    if (database->transactionLost()) {
        qCWarning(lcStorage) << "Not deleting a" << table->name
                             << ": the transaction was rolled back after an error";
        return SaveResult::Failed;
    }

    // The caller may hold a server copy; the live instance is the one that leaves the map.
    const RecordPtr live = m_identities.find(*table, key);
    std::vector<RecordPtr> instances{record};
    if (live && live != record)
        instances.push_back(live);
    if (database->inTransaction()) {
        for (const RecordPtr &instance : instances) {
            auto instanceLock = RecordAccess::lock(*instance);
            m_journal.noteBeforeChange(instance, *table);
        }
    }
    if (!table->remove.bind({keyValue}) || !table->remove.run()) {
        database->setLastError(table->remove.error());
        qCWarning(lcStorage) << "Deleting a" << table->name
                             << "failed:" << table->remove.error().toString();
        database->transactionLost();
        return SaveResult::Failed;
    }
    if (database->changes() == 0) {
        RecordAccess::setExists(*record, false);
        m_identities.removeIf(*table, key, record.get());
        return SaveResult::NoChanges;
    }

    for (const RecordPtr &instance : instances) {
        auto instanceLock = RecordAccess::lock(*instance);
        RecordAccess::setExists(*instance, false);
        RecordAccess::storedValues(*instance).clear();
        RecordAccess::storedKey(*instance).clear();
    }
    m_identities.removeIf(*table, key, live.get());
    announce(*table, RecordChange::Delete, live ? live : record);
    return SaveResult::Succeeded;
}

RecordList Store::rows(RecordPtr (*create)(), SqlStatement &statement, const RecordTable &table)
{
    RecordList records;
    const QList<int> sourceColumn = sourceColumnsOf(statement, table);
    if (sourceColumn.first() < 0) {
        qCWarning(lcStorage) << "A query of" << table.name << "does not select its primary key";
        return records;
    }
    for (;;) {
        const SqlStatement::Step step = statement.step();
        if (step == SqlStatement::Step::Error) {
            qCWarning(lcStorage) << "Reading" << table.name
                                 << "failed:" << statement.error().toString();
            database->setLastError(statement.error());
            database->transactionLost(); // an I/O error while reading may end it too
        }
        if (step != SqlStatement::Step::Row)
            break;
        const QString key = RecordAccess::keyText(statement.value(sourceColumn.first()));
        RecordPtr live = m_identities.find(table, key);
        if (live && live->existsInDatabase()) {
            records.append(live);
            continue;
        }
        RecordPtr record = live ? live : create();
        auto lock = RecordAccess::lock(*record);
        readColumns(*record, statement, table, sourceColumn);
        std::vector<QVariant> stored = RecordAccess::serializeRow(*record, table);
        for (qsizetype i = 0; i < table.columns.size(); ++i) {
            if (sourceColumn.at(i) >= 0)
                stored[size_t(i)] = statement.value(sourceColumn.at(i));
        }
        RecordAccess::storedValues(*record) = std::move(stored);
        RecordAccess::storedKey(*record) = key;
        RecordAccess::setExists(*record, true);
        m_identities.put(table, key, record);
        records.append(record);
    }
    return records;
}

QHash<QString, RecordPtr> Store::storedWithKeys(RecordPtr (*create)(), const RecordTable &table,
                                                const QStringList &keys)
{
    QHash<QString, RecordPtr> found;
    QStringList unknown;
    for (const QString &key : keys) {
        if (key.isEmpty() || found.contains(key))
            continue;
        const RecordPtr live = m_identities.find(table, key);
        if (live && live->existsInDatabase())
            found.insert(key, live);
        else
            unknown.append(key);
    }
    if (unknown.isEmpty())
        return found;
    // The listed keys drive one probe of the key's index each. "key IN (SELECT value FROM
    // json_each(?))" would first copy them into a temporary index of its own, which costs more
    // than the probes for a page of keys.
    const QString sql = QStringLiteral("SELECT stored.* FROM json_each(?) AS listed "
                                       "JOIN \"%1\" AS stored ON stored.\"%2\" = listed.value")
                            .arg(table.name, table.columns.first());
    SqlStatement statement = takeStatement(sql);
    if (statement.bind({RecordStore::textList(unknown)})) {
        for (const RecordPtr &record : rows(create, statement, table))
            found.insert(RecordAccess::storedKey(*record), record);
    } else {
        qCWarning(lcStorage) << "Looking up" << table.name
                             << "failed:" << statement.error().toString();
    }
    putBack(sql, std::move(statement));
    return found;
}

SaveResult Store::removeWhere(RecordPtr (*create)(), const RecordTable &table,
                              const QString &condition, const QVariantList &arguments,
                              RecordList &removed)
{
    // RETURNING names the deleted rows, so one statement does what a delete of each would.
    const QString sql =
        QStringLiteral("DELETE FROM \"%1\" WHERE %2 RETURNING *").arg(table.name, condition);
    SqlStatement statement = takeStatement(sql);
    bool failed = !statement.isValid() || !statement.bind(arguments);
    const QList<int> sourceColumn = failed ? QList<int>() : sourceColumnsOf(statement, table);
    while (!failed) {
        const SqlStatement::Step step = statement.step();
        failed = step == SqlStatement::Step::Error;
        if (step != SqlStatement::Step::Row)
            break;
        const QString key = RecordAccess::keyText(statement.value(sourceColumn.first()));
        if (const RecordPtr live = m_identities.find(table, key)) {
            auto lock = RecordAccess::lock(*live);
            if (database->inTransaction())
                m_journal.noteBeforeChange(live, table);
            RecordAccess::setExists(*live, false);
            RecordAccess::storedValues(*live).clear();
            RecordAccess::storedKey(*live).clear();
            lock.unlock();
            m_identities.removeIf(table, key, live.get());
            removed.append(live);
        } else {
            // Nobody holds the row: an instance of its values carries the delete notice.
            RecordPtr record = create();
            auto lock = RecordAccess::lock(*record);
            readColumns(*record, statement, table, sourceColumn);
            lock.unlock();
            removed.append(std::move(record));
        }
    }
    if (failed) {
        database->setLastError(statement.error());
        qCWarning(lcStorage) << "Deleting" << table.name
                             << "rows failed:" << statement.error().toString();
    }
    putBack(sql, std::move(statement));
    if (failed)
        return SaveResult::Failed;
    for (const RecordPtr &record : removed)
        announce(table, RecordChange::Delete, record);
    return removed.isEmpty() ? SaveResult::NoChanges : SaveResult::Succeeded;
}

SqlStatement Store::takeStatement(const QString &sql)
{
    if (auto cached = m_statements.find(sql); cached != m_statements.end()) {
        SqlStatement statement = std::move(cached->second);
        m_statements.erase(cached);
        return statement;
    }
    return database->prepare(sql);
}

void Store::putBack(const QString &sql, SqlStatement statement)
{
    // The program's own conditions are few; a flood of distinct texts is not kept.
    constexpr size_t kCachedStatements = 64;
    if (!statement.isValid() || m_statements.size() >= kCachedStatements)
        return;
    statement.reset(); // a statement left mid-way would hold its read lock
    m_statements.emplace(sql, std::move(statement));
}

void Store::willChangeMemoryOnlyState(Record &record)
{
    if (!database || !database->inTransaction())
        return;
    const RecordPtr self = record.weak_from_this().lock();
    RecordTable *table = self ? this->table(*record.recordMetaObject()) : nullptr;
    if (!table)
        return;
    auto lock = RecordAccess::lock(record);
    m_journal.noteBeforeChange(self, *table);
}

RecordPtr Store::createWithKey(RecordPtr (*create)(), const RecordTable &table, const QVariant &key)
{
    RecordPtr record = create();
    {
        auto lock = RecordAccess::lock(*record);
        table.metaProperties.first().writeOnGadget(record.get(), key);
    }
    m_identities.put(table, key.toString(), record);
    return record;
}

} // namespace

bool RecordStore::open(const QString &path, const SchemaBuilder &builder, Error *error,
                       const FileMaker &makeIfNew, DamageCheck check)
{
    bool opened = false;
    Error cause;
    store().queue.sync([&] {
        Store &state = store();
        if (state.begunOpen && state.begunOpen->path == path) {
            opened = state.begunOpen->opened;
            cause = state.begunOpen->error;
            state.begunOpen.reset();
            return;
        }
        opened = state.openAt(path, builder, makeIfNew, check, &cause);
    });
    if (!opened) {
        // Said here rather than on the queue, so that an open begun early reports in turn.
        qCWarning(lcStorage) << "Cannot open the database:" << cause.message;
        if (error)
            *error = cause;
    }
    return opened;
}

void RecordStore::beginOpen(const QString &path, const SchemaBuilder &builder,
                            const FileMaker &makeIfNew, DamageCheck check)
{
    store().queue.async([path, builder, makeIfNew, check] {
        Store &state = store();
        Error cause;
        const bool opened = state.openAt(path, builder, makeIfNew, check, &cause);
        state.begunOpen = Store::BegunOpen{path, opened, cause};
    });
}

void RecordStore::close()
{
    store().queue.sync([] { store().closeNow(); });
}

bool RecordStore::isOpen()
{
    bool open = false;
    store().queue.sync([&] { open = store().database != nullptr; });
    return open;
}

void RecordStore::inDatabase(const std::function<void(Database &)> &block)
{
    store().queue.sync([&] {
        Database *database = store().database.get();
        if (!database) {
            qCWarning(lcStorage) << "Database block skipped: the database is closed";
            return;
        }
        const bool nested = database->inTransaction();
        block(*database);
        // A transaction that SQLite ended inside the block ends with the block, even when
        // the block forgot to roll it back: the next block must be able to begin its own.
        if (!nested && database->inTransaction() && database->transactionLost())
            database->rollback();
    });
}

void RecordStore::willChangeMemoryOnlyState(Record &record)
{
    // Only the transaction's own block changes what the transaction may have to undo.
    if (store().queue.isCurrent())
        store().willChangeMemoryOnlyState(record);
}

QString RecordStore::newPrimaryKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

DispatchQueue &RecordStore::databaseQueue()
{
    return store().queue;
}

SaveResult RecordStore::save(const RecordPtr &record)
{
    SaveResult result = SaveResult::Failed;
    store().queue.sync([&] { result = store().save(record); });
    return result;
}

SaveResult RecordStore::save(const RecordPtr &record, std::optional<HashedKey<QString>> &savedKey)
{
    // One captured pointer, so that the queue's block fits in std::function without an
    // allocation: a class tree's save makes thousands of these calls.
    struct Call
    {
        const RecordPtr &record;
        std::optional<HashedKey<QString>> &savedKey;
        SaveResult result = SaveResult::Failed;
    } call{record, savedKey};
    store().queue.sync([&call] { call.result = store().save(call.record, &call.savedKey); });
    return call.result;
}

SaveResult RecordStore::remove(const RecordPtr &record)
{
    SaveResult result = SaveResult::Failed;
    store().queue.sync([&] { result = store().remove(record); });
    return result;
}

void RecordStore::reserveUntyped(const Kind &kind, qsizetype count)
{
    store().queue.sync([&] {
        if (RecordTable *table = store().table(*kind.meta))
            store().m_identities.reserve(*table, count);
    });
}

RecordPtr RecordStore::instanceUntyped(const Kind &kind, const QVariant &key, InstanceLookup lookup)
{
    RecordPtr found;
    store().queue.sync([&] {
        RecordTable *table = store().table(*kind.meta);
        const QString keyText = key.toString();
        if (!table || keyText.isEmpty())
            return;
        const RecordPtr live = store().m_identities.find(*table, keyText);
        if (live && live->existsInDatabase()) {
            found = live;
            return;
        }
        const QString sql = QStringLiteral("SELECT * FROM \"%1\" WHERE \"%2\" = ?")
                                .arg(table->name, table->columns.first());
        SqlStatement statement = store().takeStatement(sql);
        const RecordList rows =
            statement.bind({key}) ? store().rows(kind.create, statement, *table) : RecordList();
        store().putBack(sql, std::move(statement));
        if (!rows.isEmpty()) {
            found = rows.first();
            return;
        }
        if (lookup == InstanceLookup::CreateIfMissing)
            found = live ? live : store().createWithKey(kind.create, *table, key);
    });
    return found;
}

RecordList RecordStore::query(const Kind &kind, const QString &clause,
                              const QVariantList &arguments)
{
    RecordList records;
    store().queue.sync([&] {
        RecordTable *table = store().table(*kind.meta);
        if (!table)
            return;
        const QString sql = QStringLiteral("SELECT * FROM \"%1\" %2").arg(table->name, clause);
        SqlStatement statement = store().takeStatement(sql);
        if (statement.isValid() && statement.bind(arguments))
            records = store().rows(kind.create, statement, *table);
        else
            qCWarning(lcStorage) << "Query of" << table->name
                                 << "failed:" << statement.error().toString();
        store().putBack(sql, std::move(statement));
    });
    return records;
}

QHash<QString, RecordPtr> RecordStore::storedWithKeys(const Kind &kind, const QStringList &keys)
{
    QHash<QString, RecordPtr> found;
    store().queue.sync([&] {
        if (RecordTable *table = store().table(*kind.meta))
            found = store().storedWithKeys(kind.create, *table, keys);
    });
    return found;
}

SaveResult RecordStore::removeWhereUntyped(const Kind &kind, const QString &condition,
                                           const QVariantList &arguments, RecordList &removed)
{
    SaveResult result = SaveResult::Failed;
    store().queue.sync([&] {
        if (RecordTable *table = store().table(*kind.meta))
            result = store().removeWhere(kind.create, *table, condition, arguments, removed);
    });
    return result;
}

QVariant RecordStore::scalar(const QString &sql, const QVariantList &arguments)
{
    QVariant value;
    store().queue.sync([&] {
        if (!store().database) {
            qCWarning(lcStorage) << "Read skipped: the database is closed";
            return;
        }
        SqlStatement statement = store().takeStatement(sql);
        const bool bound = statement.isValid() && statement.bind(arguments);
        const SqlStatement::Step step = bound ? statement.step() : SqlStatement::Step::Error;
        if (step == SqlStatement::Step::Row)
            value = statement.value(0);
        else if (step == SqlStatement::Step::Error)
            qCWarning(lcStorage) << "Read failed:" << statement.error().toString();
        store().putBack(sql, std::move(statement));
    });
    return value;
}

QVariant RecordStore::textList(const QStringList &texts)
{
    // A JSON array of strings, written here: QJsonArray costs more than the query it feeds.
    qsizetype length = 2;
    for (const QString &text : texts)
        length += text.size() + 3;
    QString json;
    json.reserve(length);
    json += QLatin1Char('[');
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            json += QLatin1Char(',');
        json += QLatin1Char('"');
        const QString &text = texts.at(i);
        qsizetype plain = 0; // start of the characters not yet appended
        for (qsizetype k = 0; k < text.size(); ++k) {
            const char16_t c = text.at(k).unicode();
            if (c != u'"' && c != u'\\' && c >= 0x20)
                continue;
            json += QStringView(text).mid(plain, k - plain);
            json += c < 0x20 ? QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'))
                             : QString(QLatin1Char('\\')) + QChar(c);
            plain = k + 1;
        }
        json += QStringView(text).mid(plain);
        json += QLatin1Char('"');
    }
    json += QLatin1Char(']');
    return json;
}

RecordList RecordStore::fromStatement(const Kind &kind, SqlStatement &statement)
{
    RecordList records;
    store().queue.sync([&] {
        if (RecordTable *table = store().table(*kind.meta))
            records = store().rows(kind.create, statement, *table);
    });
    return records;
}

} // namespace pt
