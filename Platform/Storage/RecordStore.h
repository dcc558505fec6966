#pragma once

#include "Platform/Core/Dispatch.h"
#include "Platform/Core/HashedKey.h"
#include "Platform/Storage/Database.h"
#include "Platform/Storage/Record.h"
#include "Platform/Storage/SaveResult.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

namespace pt {

// Builds or upgrades the schema when the database opens. Runs on the database queue with the
// stored user version; sets `schemaVersion` to the version it leaves and answers success.
// A builder that refuses the stored schema as it is (one from a newer version, say) answers
// false with the connection's last error in RecordStore::SchemaRefusedDomain: opening then
// fails with that message as it stands.
using SchemaBuilder = std::function<bool(Database &database, int &schemaVersion)>;

enum class InstanceLookup {
    ExistingOnly,    // nothing when no row has the key
    CreateIfMissing, // a new unsaved instance with the key set, kept as the key's live instance
};

// The record layer: one SQLite connection, used only on its serial database queue; one live
// instance per primary key and table; saves and deletes with change notices (see
// RecordNotifications.h). All functions may be called from any thread; they run their work
// synchronously on the database queue (inline when already there).
//
// Queries take SQL written by the program (conditions, orders) with every value as a
// positional `?` argument; the table name is the record class's name.
class RecordStore
{
public:
    static inline const QString SchemaRefusedDomain = QStringLiteral("schema");

    // Posted on the main thread, once per open, when a statement finds the open file damaged
    // (SQLite's "malformed" or "not a database"); userInfo's DamageReasonKey says why, in the
    // words a failed open uses. From then on nothing commits, so the file stays as it was
    // found; what the owner does next (close, tell the member) is its own choice.
    static inline const QString DamageNotification = QStringLiteral("RecordStoreDamageNotification");
    static inline const QString DamageReasonKey = QStringLiteral("reason");

    // How much of an existing file an open reads before using it. The header, the stored schema
    // version and a write are tried either way.
    enum class DamageCheck {
        EveryPage, // PRAGMA quick_check: the time it takes grows with the file
        Header,    // damage further in is found by the statement that reaches it
    };

    // Runs on the database queue just before an open looks at the file; answers true when it
    // has just put the file in place whole from contents known to be sound. The open then skips
    // the checks that file has passed already: damage, and a folder that takes no journal (the
    // file was just made there).
    using FileMaker = std::function<bool(const QString &path)>;

    // Refuses a file it cannot use as it is (read-only, damaged, in a folder that takes no
    // journal, a schema the builder refuses) without writing to it. On failure the connection
    // is closed again and `error` (when given) says why.
    static bool open(const QString &path, const SchemaBuilder &builder = {},
                     Error *error = nullptr, const FileMaker &makeIfNew = {},
                     DamageCheck check = DamageCheck::EveryPage);
    // Starts that open on the database queue and returns at once, so that a new file's schema
    // is built while the caller does other work. The open() that follows for the same path
    // answers what this one found (waiting for it when it still runs); a close() in between
    // drops it. Whatever else runs on the queue runs after it, so nothing reads a database
    // that is not ready.
    static void beginOpen(const QString &path, const SchemaBuilder &builder = {},
                          const FileMaker &makeIfNew = {},
                          DamageCheck check = DamageCheck::EveryPage);
    // Closes the connection (a transaction left open is rolled back); safe to call again.
    static void close();
    static bool isOpen();

    // Runs block synchronously on the database queue with the connection; nothing happens
    // when the store is closed. Never wait inside it for the main thread.
    static void inDatabase(const std::function<void(Database &)> &block);
    static DispatchQueue &databaseQueue();

    // A new unsaved record (a server copy): not a live instance until it is inserted.
    template <typename T> static std::shared_ptr<T> make() { return std::make_shared<T>(); }

    // A fresh unique key for a new record whose table has no natural one.
    static QString newPrimaryKey();

    template <typename T>
    static std::shared_ptr<T>
    instanceWithPrimaryKey(const QVariant &key,
                           InstanceLookup lookup = InstanceLookup::ExistingOnly)
    {
        return std::static_pointer_cast<T>(instanceUntyped(kindOf<T>(), key, lookup));
    }

    // The stored records with these primary keys, by key text: live instances as they are, the
    // rest read with one query. A key missing from the answer has no row, so a caller about to
    // save many records learns which are stored without a lookup each.
    template <typename T>
    static QHash<QString, std::shared_ptr<T>>
    storedInstancesWithPrimaryKeys(const QStringList &keys)
    {
        QHash<QString, std::shared_ptr<T>> typed;
        const QHash<QString, RecordPtr> records = storedWithKeys(kindOf<T>(), keys);
        typed.reserve(records.size());
        for (auto it = records.begin(); it != records.end(); ++it)
            typed.insert(it.key(), std::static_pointer_cast<T>(it.value()));
        return typed;
    }

    // Makes room among the live instances of T for `count` more, for a caller about to store
    // that many rows: the map then grows once rather than doubling its way there.
    template <typename T> static void reserveInstances(qsizetype count)
    {
        reserveUntyped(kindOf<T>(), count);
    }

    // The first column of the first row of a read (SELECT max(...) and the like), invalid when
    // there is no row, the value is null or the store is closed. The statement is prepared once
    // and kept, as the layer keeps its own.
    static QVariant scalar(const QString &sql, const QVariantList &arguments = {});

    // A list of texts as one bound value, for conditions such as
    // "id NOT IN (SELECT value FROM json_each(?))": the list never becomes SQL text.
    static QVariant textList(const QStringList &texts);

    // condition: what follows WHERE, an ORDER BY clause included ("a = ? ORDER BY b ASC").
    template <typename T>
    static QList<std::shared_ptr<T>> instancesWhere(const QString &condition,
                                                    const QVariantList &arguments = {})
    {
        return cast<T>(query(kindOf<T>(), QStringLiteral("WHERE ") + condition, arguments));
    }

    template <typename T> static QList<std::shared_ptr<T>> instancesOrderedBy(const QString &order)
    {
        return cast<T>(query(kindOf<T>(), QStringLiteral("ORDER BY ") + order, {}));
    }

    template <typename T> static std::shared_ptr<T> firstInstanceOrderedBy(const QString &order)
    {
        const auto list = cast<T>(query(
            kindOf<T>(), QStringLiteral("ORDER BY ") + order + QStringLiteral(" LIMIT 1"), {}));
        return list.isEmpty() ? nullptr : list.first();
    }

    template <typename T> static QList<std::shared_ptr<T>> allInstances()
    {
        return cast<T>(query(kindOf<T>(), QString(), {}));
    }

    // The records of the rows a statement selects (columns matched by name; the key column
    // must be among them). Steps the statement to its end.
    template <typename T>
    static QList<std::shared_ptr<T>> instancesFromStatement(SqlStatement &statement)
    {
        return cast<T>(fromStatement(kindOf<T>(), statement));
    }

    // Inserts a record that is not yet stored, or updates the stored row. Failed for an empty
    // key, a closed store or an SQLite error; Refused when a hook said no; NoChanges when no
    // column differs from the last stored values (tested before the update hook).
    //
    // Memory follows the database: a stored record whose save fails or is refused reads its
    // stored values again at once, and inside a transaction the record is noted before its
    // statement runs, so a rollback puts back its columns and its memory-only state as they
    // were before the transaction touched it.
    static SaveResult save(const RecordPtr &record);
    // The same, and on success or NoChanges `savedKey` receives the key the row is stored under
    // with its hash (Qt's per-process seed), so that a cache keyed by it need not hash it again.
    static SaveResult save(const RecordPtr &record, std::optional<HashedKey<QString>> &savedKey);
    // Deletes the row with the record's key and takes the live instance out of the identity
    // map. NoChanges when no row had that key.
    static SaveResult remove(const RecordPtr &record);
    // Deletes every row the condition (what follows WHERE) matches in one statement, with what
    // remove() does for each: live instances leave the identity map (a rollback puts them back)
    // and each row's delete notice goes out. NoChanges when no row matched. `removed` receives
    // the deleted records: the live instance where there was one, else one read from the row.
    template <typename T>
    static SaveResult removeWhere(const QString &condition, const QVariantList &arguments,
                                  QList<std::shared_ptr<T>> *removed = nullptr)
    {
        RecordList records;
        const SaveResult result = removeWhereUntyped(kindOf<T>(), condition, arguments, records);
        if (removed)
            *removed = cast<T>(records);
        return result;
    }

private:
    friend class Record;
    // Notes the record in the open transaction's journal when called from that transaction's
    // block (see Record::setMemoryOnly).
    static void willChangeMemoryOnlyState(Record &record);

    struct Kind
    {
        const QMetaObject *meta;
        RecordPtr (*create)();
    };

    template <typename T> static Kind kindOf()
    {
        static_assert(std::is_base_of_v<Record, T>, "records derive from pt::Record");
        return Kind{&T::staticMetaObject, []() -> RecordPtr { return std::make_shared<T>(); }};
    }

    template <typename T> static QList<std::shared_ptr<T>> cast(const RecordList &records)
    {
        QList<std::shared_ptr<T>> typed;
        typed.reserve(records.size());
        for (const RecordPtr &record : records)
            typed.append(std::static_pointer_cast<T>(record));
        return typed;
    }

    static void reserveUntyped(const Kind &kind, qsizetype count);
    static RecordPtr instanceUntyped(const Kind &kind, const QVariant &key, InstanceLookup lookup);
    static RecordList query(const Kind &kind, const QString &clause, const QVariantList &arguments);
    static RecordList fromStatement(const Kind &kind, SqlStatement &statement);
    static QHash<QString, RecordPtr> storedWithKeys(const Kind &kind, const QStringList &keys);
    static SaveResult removeWhereUntyped(const Kind &kind, const QString &condition,
                                         const QVariantList &arguments, RecordList &removed);
};

} // namespace pt
