#include "Platform/Storage/RecordTable.h"

#include "Platform/Storage/Database.h"
#include "Platform/Storage/SqlValue.h"
#include "Platform/Storage/StorageLogging.h"
#include "Platform/Storage/StoredDateText.h"

#include <QDateTime>
#include <QMetaProperty>
#include <span>
#include <utility>

namespace pt {

namespace {

QString quoted(const QString &identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QStringList tableColumns(Database &database, const QString &table)
{
    QStringList columns;
    SqlStatement statement =
        database.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"));
    if (!statement.bind({table}))
        return columns;
    while (statement.step() == SqlStatement::Step::Row)
        columns.append(statement.value(0).toString());
    return columns;
}

// Reads the column's property into `storage` as QMetaProperty::read does. Answers where the
// value is: `storage`, or the referenced value of a getter that handed back a reference.
void *readProperty(const RecordTable::ColumnReader &reader, const Record &record, void *storage,
                   QVariant *variant)
{
    int status = -1; // as QMetaProperty::read passes it
    void *argv[] = {storage, variant, &status};
    reader.metacall(reinterpret_cast<QObject *>(const_cast<Record *>(&record)),
                    QMetaObject::ReadProperty, reader.index, argv);
    return status == -1 ? argv[0] : storage;
}

// The getter's value as a variant of the property's type. A variant made from the type would
// construct its value through the type's interface and then have the getter's value assigned
// over it; a value on the stack is wrapped in one step.
template <typename T>
QVariant readTyped(const RecordTable::ColumnReader &reader, const Record &record)
{
    T value{};
    const void *read = readProperty(reader, record, &value, nullptr);
    if (read != &value)
        return QVariant(reader.type, read);
    // Each listed type has a constructor that builds the variant in place; moved, so that an
    // implicitly shared value is handed over without a reference count up and down.
    return QVariant(std::move(value));
}

// The getter's value in the form SqlValue::fromProperty gives it, without a variant of the
// property's own type on the way.
template <typename T>
QVariant readStored(const RecordTable::ColumnReader &reader, const Record &record)
{
    T value{};
    const void *read = readProperty(reader, record, &value, nullptr);
    const T &held = read == &value ? value : *static_cast<const T *>(read);
    if constexpr (std::is_same_v<T, QString>) {
        if (held.isNull())
            return QVariant();
        // The getter's copy is handed over rather than shared once more (see readTyped).
        return read == &value ? QVariant(std::move(value)) : QVariant(held);
    }
    else if constexpr (std::is_same_v<T, double>)
        return QVariant(held);
    else if constexpr (std::is_same_v<T, bool>)
        return QVariant(qint64(held ? 1 : 0));
    else
        return QVariant(qint64(held)); // SQLite integers are signed 64-bit
}

using TypedRead = QVariant (*)(const RecordTable::ColumnReader &, const Record &);

TypedRead readOfType(QMetaType type, std::span<const std::pair<int, TypedRead>> reads)
{
    for (const auto &[id, read] : reads) {
        if (id == type.id())
            return read;
    }
    return nullptr;
}

TypedRead storedReadOf(QMetaType type)
{
    static const std::pair<int, TypedRead> storedReads[] = {
        {QMetaType::QString, &readStored<QString>},
        {QMetaType::ULongLong, &readStored<qulonglong>},
        {QMetaType::LongLong, &readStored<qlonglong>},
        {QMetaType::Int, &readStored<int>},
        {QMetaType::UInt, &readStored<uint>},
        {QMetaType::Bool, &readStored<bool>},
        {QMetaType::Double, &readStored<double>},
    };
    return readOfType(type, storedReads);
}

TypedRead typedReadOf(QMetaType type)
{
    static const std::pair<int, TypedRead> typedReads[] = {
        {QMetaType::QString, &readTyped<QString>},
        {QMetaType::ULongLong, &readTyped<qulonglong>},
        {QMetaType::LongLong, &readTyped<qlonglong>},
        {QMetaType::Int, &readTyped<int>},
        {QMetaType::Bool, &readTyped<bool>},
        {QMetaType::Double, &readTyped<double>},
        {QMetaType::QDateTime, &readTyped<QDateTime>},
    };
    return readOfType(type, typedReads);
}

// Records are gadgets: their properties are read through the declaring class's static
// metacall. A property of type QVariant is read into the variant itself; it keeps the general path.
RecordTable::ColumnReader readerOf(const QMetaProperty &property)
{
    const QMetaObject *declaring = property.enclosingMetaObject();
    if (!declaring || !declaring->d.static_metacall ||
        property.metaType() == QMetaType::fromType<QVariant>())
        return {};
    return {declaring->d.static_metacall, property.relativePropertyIndex(), property.metaType(),
            typedReadOf(property.metaType()), storedReadOf(property.metaType())};
}

// Hooks may answer any value; statements and comparisons see only SQLite's forms. Returned on
// its own rather than through a conditional, which would copy it: one per column saved.
QVariant inStoredForm(QVariant value)
{
    if (SqlValue::isStoredForm(value))
        return value;
    return SqlValue::fromProperty(value);
}

} // namespace

QVariant RecordTable::storedColumn(const Record &record, qsizetype column) const
{
    const ColumnReader &reader = readers.at(column);
    if (reader.readStored)
        return reader.readStored(reader, record);
    return inStoredForm(SqlValue::fromProperty(readColumn(record, column)));
}

bool RecordTable::storedKeyIsEmpty(const Record &record) const
{
    const ColumnReader &reader = readers.at(0);
    if (reader.readStored == &readStored<QString>) {
        QString value;
        return static_cast<const QString *>(readProperty(reader, record, &value, nullptr))
            ->isEmpty();
    }
    return RecordAccess::keyText(storedColumn(record, 0)).isEmpty();
}

QVariant RecordTable::readColumn(const Record &record, qsizetype column) const
{
    const ColumnReader &reader = readers.at(column);
    if (!reader.metacall)
        return metaProperties.at(column).readOnGadget(&record);
    if (reader.readTyped)
        return reader.readTyped(reader, record);
    QVariant value(reader.type);
    // Asked once: data() also marks the variant as holding a value.
    void *storage = value.data();
    const void *read = readProperty(reader, record, storage, &value);
    return read == storage ? value : QVariant(reader.type, read);
}

bool RecordTable::readsDateText(qsizetype column) const
{
    const ColumnReader &reader = readers.at(column);
    return reader.metacall && reader.type == QMetaType::fromType<QDateTime>();
}

QVariant RecordTable::storedDateText(const Record &record, qsizetype column) const
{
    const ColumnReader &reader = readers.at(column);
    QDateTime value;
    const void *read = readProperty(reader, record, &value, nullptr);
    const QDateTime &date = read == &value ? value : *static_cast<const QDateTime *>(read);
    return date.isValid() ? QVariant(StoredDateText::of(date)) : QVariant();
}

std::unique_ptr<RecordTable> RecordTable::load(Database &database, const QMetaObject &meta)
{
    auto table = std::make_unique<RecordTable>();
    table->name = QString::fromLatin1(meta.className()).section(QLatin1String("::"), -1);
    const QStringList columns = tableColumns(database, table->name);
    for (const QString &column : columns) {
        const int property = meta.indexOfProperty(column.toUtf8().constData());
        if (property < 0)
            continue; // a column the record does not map keeps its default
        table->columns.append(column);
        table->properties.append(property);
        const QMetaProperty metaProperty = meta.property(property);
        table->metaProperties.append(metaProperty);
        table->readers.append(readerOf(metaProperty));
    }
    if (columns.isEmpty() || table->columns.isEmpty() ||
        table->columns.first() != columns.first()) {
        qCWarning(lcStorage) << "No table with a mapped primary key for record class"
                             << table->name;
        return nullptr;
    }

    QStringList names;
    QStringList marks;
    QStringList assignments;
    for (const QString &column : std::as_const(table->columns)) {
        names.append(quoted(column));
        marks.append(QStringLiteral("?"));
        assignments.append(quoted(column) + QLatin1String(" = ?"));
    }
    const QString name = quoted(table->name);
    const QString key = quoted(table->columns.first());
    table->insert = database.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(name, names.join(QLatin1String(", ")), marks.join(QLatin1String(", "))));
    table->update = database.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                         .arg(name, assignments.join(QLatin1String(", ")), key));
    table->remove = database.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(name, key));
    if (!table->insert.isValid() || !table->update.isValid() || !table->remove.isValid()) {
        qCWarning(lcStorage) << "Cannot prepare the statements of" << table->name;
        return nullptr;
    }
    return table;
}

std::vector<QVariant> RecordAccess::serializeRow(Record &record, const RecordTable &table)
{
    std::vector<QVariant> row;
    row.reserve(size_t(table.columns.size()));
    const Listing listing = listingOf(record);
    for (qsizetype i = 0; i < table.columns.size(); ++i)
        row.push_back(serializeColumn(record, listing, table, i));
    return row;
}

QVariant RecordAccess::serializeColumn(Record &record, const RecordTable &table, qsizetype column)
{
    return serializeColumn(record, listingOf(record), table, column);
}

QVariant RecordAccess::serializeColumn(Record &record, Listing listing, const RecordTable &table,
                                       qsizetype column)
{
    // Dates the hooks would store as date text are written as that text here, asked first: the
    // hooks convert them, so a second question would only answer yes again. The hooks see only
    // the columns they may convert themselves; the others are stored as the base hook would
    // store them, read straight into that form.
    const QString &name = table.columns.at(column);
    if (listing.dateTextProperties && table.readsDateText(column) &&
        record.storesPropertyAsDateText(name))
        return table.storedDateText(record, column);
    if (listing.convertedProperties && !record.convertsPropertyItself(name))
        return table.storedColumn(record, column);
    return inStoredForm(record.serializedDatabaseRepresentationOfValueForPropertyNamed(
        table.readColumn(record, column), name));
}

void RecordAccess::writeRow(Record &record, const RecordTable &table,
                            const std::vector<QVariant> &stored)
{
    for (qsizetype i = 0; i < table.columns.size() && size_t(i) < stored.size(); ++i) {
        const QVariant value = record.unserializedRepresentationOfDatabaseValueForPropertyNamed(
            stored.at(size_t(i)), table.columns.at(i));
        table.metaProperties.at(i).writeOnGadget(&record, value);
    }
}

void RecordAccess::restoreStoredValues(Record &record, const RecordTable &table)
{
    if (record.existsInDatabase())
        writeRow(record, table, record.m_storedValues);
}

IdentityMap::Table *IdentityMap::existing(const RecordTable &table) const
{
    if (const auto known = m_byTable.find(&table); known != m_byTable.end())
        return known->second;
    const auto named = m_tables.find(table.name);
    if (named == m_tables.end())
        return nullptr;
    Table *entries = const_cast<Table *>(&named->second);
    m_byTable.emplace(&table, entries);
    return entries;
}

IdentityMap::Table &IdentityMap::entries(const RecordTable &table)
{
    if (Table *found = existing(table))
        return *found;
    Table &made = m_tables[table.name];
    m_byTable.emplace(&table, &made);
    return made;
}

RecordPtr IdentityMap::find(const RecordTable &table, const QString &key) const
{
    const Table *entries = existing(table);
    return entries ? entries->live.find(key) : nullptr;
}

void IdentityMap::put(const RecordTable &table, const QString &key, const RecordPtr &record)
{
    put(table, HashedKey<QString>(key), record);
}

void IdentityMap::put(const RecordTable &table, const HashedKey<QString> &key,
                      const RecordPtr &record)
{
    Table &entries = this->entries(table);
    entries.live.put(key.key, key.hash, record);
    // Dead entries are dropped now and then rather than on every release, which may happen
    // on any thread.
    if (++entries.putsSinceSweep >= 1024 && entries.putsSinceSweep > entries.live.size() / 2) {
        entries.live.sweep();
        entries.putsSinceSweep = 0;
    }
}

void IdentityMap::sweep()
{
    for (auto &[name, entries] : m_tables) {
        entries.live.sweep();
        entries.putsSinceSweep = 0;
    }
}

void IdentityMap::reserve(const RecordTable &table, qsizetype count)
{
    entries(table).live.reserve(count);
}

void IdentityMap::removeIf(const RecordTable &table, const QString &key, const Record *record)
{
    if (Table *entries = existing(table))
        entries->live.removeIf(key, record);
}

void RecordJournal::noteBeforeChange(const RecordPtr &record, const RecordTable &table)
{
    quint64 &noted = RecordAccess::journalledIn(*record);
    if (noted == m_transaction)
        return;
    noted = m_transaction;
    const bool existed = record->existsInDatabase();
    m_entries.push_back(
        Entry{record, &table, existed,
              existed ? RecordAccess::storedValues(*record) : std::vector<QVariant>{},
              RecordAccess::storedKey(*record), record->memoryOnlyStateRestorer()});
}

void RecordJournal::holdNotice(const QString &className, RecordChange change,
                               const RecordPtr &record)
{
    m_notices.push_back(Notice{className, change, record});
}

std::vector<RecordJournal::Notice> RecordJournal::takeNotices()
{
    m_entries.clear();
    ++m_transaction;
    std::vector<Notice> taken = std::exchange(m_notices, {});
    // The next transaction's list has room for as many as this one held: a class tree's save
    // holds a notice per row, and a list grown from nothing moves them all a dozen times.
    m_notices.reserve(taken.size());
    return taken;
}

void RecordJournal::restore(IdentityMap &identities)
{
    // Forget the rows inserted inside first, so that a row deleted and inserted again inside
    // the transaction ends with its original instance in the map.
    for (const Entry &entry : m_entries) {
        if (entry.existed)
            continue;
        Record &record = *entry.record;
        auto lock = RecordAccess::lock(record);
        identities.removeIf(*entry.table, RecordAccess::storedKey(record), &record);
        RecordAccess::setExists(record, false);
        RecordAccess::storedValues(record).clear();
        RecordAccess::storedKey(record).clear();
    }
    for (const Entry &entry : m_entries) {
        if (!entry.existed)
            continue;
        Record &record = *entry.record;
        auto lock = RecordAccess::lock(record);
        if (RecordAccess::storedKey(record) != entry.storedKey)
            identities.removeIf(*entry.table, RecordAccess::storedKey(record), &record);
        RecordAccess::writeRow(record, *entry.table, entry.storedValues);
        RecordAccess::storedValues(record) = entry.storedValues;
        RecordAccess::storedKey(record) = entry.storedKey;
        RecordAccess::setExists(record, true);
        identities.put(*entry.table, entry.storedKey, entry.record);
    }
    for (const Entry &entry : m_entries) {
        if (entry.restoreMemoryOnlyState)
            entry.restoreMemoryOnlyState();
    }
    clear();
}

void RecordJournal::clear()
{
    m_entries.clear();
    m_notices.clear();
    ++m_transaction;
}

} // namespace pt
