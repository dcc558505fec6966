#pragma once

// Internal to the record layer: how one record class maps onto its table, the identity map
// and the undo journal of the open transaction. Everything here runs on the database queue.

#include "Platform/Core/HashedKey.h"
#include "Platform/Storage/LiveInstances.h"
#include "Platform/Storage/Record.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Platform/Storage/SqlStatement.h"

#include <QHash>
#include <QList>
#include <QMetaProperty>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pt {

class Database;

struct RecordTable
{
    QString name;
    QStringList columns;   // columns that have a property, in table order; [0] is the key
    QList<int> properties; // the meta-object's property index of each column
    QList<QMetaProperty> metaProperties; // the property of each column, looked up once
    // How each column's property is read, worked out once: the class that declares it, its
    // index there and its type (see readColumn).
    struct ColumnReader
    {
        // Null: the column is read through its QMetaProperty.
        void (*metacall)(QObject *, QMetaObject::Call, int, void **) = nullptr;
        int index = -1;
        QMetaType type;
        // Reads the property into a value of its own type on the stack and wraps that, where
        // the type is one the columns commonly have; null for the others, which are read into
        // a variant made from the type.
        QVariant (*readTyped)(const ColumnReader &, const Record &) = nullptr;
        // Reads the property straight into its stored form (SqlValue::fromProperty's answer),
        // where that form is the value itself or a number; null for the other types.
        QVariant (*readStored)(const ColumnReader &, const Record &) = nullptr;
    };
    QList<ColumnReader> readers;
    SqlStatement insert;
    SqlStatement update; // SET every column WHERE key = ?
    SqlStatement remove;

    // Reads the table's columns and matches them with the record class's properties. Null when
    // the table is missing or its first column (the key) has no property.
    static std::unique_ptr<RecordTable> load(Database &database, const QMetaObject &meta);

    // The column's property of the record, as QMetaProperty::readOnGadget reads it, without
    // finding the declaring class, index and type again for every column of every row.
    QVariant readColumn(const Record &record, qsizetype column) const;
    // The column's value as the layer's own conversion stores it.
    QVariant storedColumn(const Record &record, qsizetype column) const;
    // Whether the key column's stored form holds no key (null or no characters). A text key is
    // read without a variant: every save asks before its hooks run.
    bool storedKeyIsEmpty(const Record &record) const;
    // Whether the column's property can be read straight into StoredDateText's form.
    bool readsDateText(qsizetype column) const;
    // The column's date as StoredDateText's text, null for an invalid date (readsDateText).
    QVariant storedDateText(const Record &record, qsizetype column) const;
};

// Access to a record's layer-owned state and to its properties by column. The caller holds the
// record's field lock.
struct RecordAccess
{
    static std::vector<QVariant> serializeRow(Record &record, const RecordTable &table);
    static QVariant serializeColumn(Record &record, const RecordTable &table, qsizetype column);
    // What the record's class answers for its hooks, asked once per row.
    struct Listing
    {
        bool convertedProperties; // listsItsConvertedProperties()
        bool dateTextProperties;  // listsItsDateTextProperties()
    };
    static Listing listingOf(const Record &record)
    {
        return {record.listsItsConvertedProperties(), record.listsItsDateTextProperties()};
    }
    static QVariant serializeColumn(Record &record, Listing listing, const RecordTable &table,
                                    qsizetype column);
    static void writeRow(Record &record, const RecordTable &table,
                         const std::vector<QVariant> &stored);
    static QString keyText(const QVariant &storedKey) { return storedKey.toString(); }

    static std::vector<QVariant> &storedValues(Record &record) { return record.m_storedValues; }
    static QString &storedKey(Record &record) { return record.m_storedKey; }
    static quint64 &journalledIn(Record &record) { return record.m_journalledIn; }
    // Puts the stored values back into the properties of a record that is stored; a record
    // that is not keeps what it holds.
    static void restoreStoredValues(Record &record, const RecordTable &table);
    static void setExists(Record &record, bool exists) { record.m_existsInDatabase = exists; }
    static auto lock(const Record &record) { return record.fieldLock(); }
};

// At most one live instance per primary key and table. A table's entries are reached through
// its RecordTable, which stays until the map is cleared (both go when the store closes), so a
// lookup hashes a pointer rather than the table's name.
class IdentityMap
{
public:
    RecordPtr find(const RecordTable &table, const QString &key) const;
    void put(const RecordTable &table, const QString &key, const RecordPtr &record);
    void put(const RecordTable &table, const HashedKey<QString> &key, const RecordPtr &record);
    // Room for `count` more entries of the table.
    void reserve(const RecordTable &table, qsizetype count);
    // Removes the entry only when it still names this record.
    void removeIf(const RecordTable &table, const QString &key, const Record *record);
    // Drops the entries of every table whose records have been released.
    void sweep();
    void clear()
    {
        m_byTable.clear();
        m_tables.clear();
    }

private:
    struct Table
    {
        LiveInstances live;
        int putsSinceSweep = 0;
    };
    Table *existing(const RecordTable &table) const;
    Table &entries(const RecordTable &table);

    // Keyed by name: two record classes that share a table share its instances.
    std::unordered_map<QString, Table> m_tables; // nodes stay put, so m_byTable may point in
    mutable std::unordered_map<const RecordTable *, Table *> m_byTable;
};

// What the open transaction changed, so that a rollback can restore memory and its notices can
// be held back until commit. Each record is noted once per transaction, the first time the
// transaction touches it: before its first statement, or before its first memory-only change.
// The journal holds the records it noted, so none of them can be released and read again
// with uncommitted values while the transaction runs.
class RecordJournal
{
public:
    void noteBeforeChange(const RecordPtr &record, const RecordTable &table);
    void holdNotice(const QString &className, RecordChange change, const RecordPtr &record);

    // Commit: the held notices, in order, for publishing.
    using Notice = RecordNotices::Change;
    std::vector<Notice> takeNotices();
    // Rollback: puts every noted record back as it was stored and forgets the notices.
    void restore(IdentityMap &identities);
    void clear();

private:
    struct Entry
    {
        RecordPtr record;
        const RecordTable *table;
        bool existed;
        std::vector<QVariant> storedValues;
        QString storedKey;
        std::function<void()> restoreMemoryOnlyState;
    };
    std::vector<Entry> m_entries;
    std::vector<Notice> m_notices;
    // Told apart per transaction; a record noted in the current one carries this number.
    quint64 m_transaction = 1;
};

} // namespace pt
