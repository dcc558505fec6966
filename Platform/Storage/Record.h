#pragma once

#include "Platform/Storage/RecordFieldMutex.h"
#include "Platform/Storage/SaveResult.h"

#include <QMetaObject>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

// Declares a record class to the record layer. Put it right after Q_GADGET in every record
// class, base classes included: the layer reflects on the most derived static meta-object.
#define PT_RECORD(Class)                                                                           \
public:                                                                                            \
    const QMetaObject *recordMetaObject() const override                                           \
    {                                                                                              \
        return &Class::staticMetaObject;                                                           \
    }                                                                                              \
    bool listsItsConvertedProperties() const override                                              \
    {                                                                                              \
        return pt::detail::listsItsConvertedProperties<Class>();                                   \
    }                                                                                              \
    bool listsItsDateTextProperties() const override                                               \
    {                                                                                              \
        return pt::detail::listsItsDateTextProperties<Class>();                                    \
    }                                                                                              \
                                                                                                   \
private:

namespace pt {

class RecordStore;
struct RecordAccess;

namespace detail {

template <typename> struct MemberOwner;
template <typename Owner, typename Member> struct MemberOwner<Member Owner::*>
{
    using type = Owner;
};
template <auto member> using OwnerOf = typename MemberOwner<decltype(member)>::type;

// Whether `Lister`, the class that last declared a question about the conversion hooks, derives
// from (or is) each class that last overrode a hook: only then does its answer speak for those
// hooks. A class that overrides a hook without answering the question again has its columns go
// through its hooks.
template <typename Lister, typename Class> constexpr bool answersForTheHooksOf()
{
    return std::is_base_of_v<
               OwnerOf<&Class::serializedDatabaseRepresentationOfValueForPropertyNamed>, Lister> &&
           std::is_base_of_v<
               OwnerOf<&Class::unserializedRepresentationOfDatabaseValueForPropertyNamed>, Lister>;
}

template <typename Class> constexpr bool listsItsConvertedProperties()
{
    return answersForTheHooksOf<OwnerOf<&Class::convertsPropertyItself>, Class>();
}

template <typename Class> constexpr bool listsItsDateTextProperties()
{
    return answersForTheHooksOf<OwnerOf<&Class::storesPropertyAsDateText>, Class>();
}

} // namespace detail

// Base of every record: a Q_GADGET with one Q_PROPERTY per column (the first column is the
// primary key), always held by std::shared_ptr. Records are shared between threads: field
// accessors of subclasses go through fieldLock(), get() and set(), and the layer takes the same
// lock while it reads or writes a whole row. Never call into the layer while holding that lock.
class Record : public std::enable_shared_from_this<Record>
{
    Q_GADGET

public:
    Record() = default;
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;
    virtual ~Record() = default;

    virtual const QMetaObject *recordMetaObject() const { return &staticMetaObject; }
    // The table's name: the record class's name without namespaces.
    QString recordClassName() const;

    // The value of the first property the record class itself declares: its primary key.
    QVariant primaryKeyValue() const;

    // Whether the row is in the database as far as this instance knows.
    bool existsInDatabase() const { return m_existsInDatabase.load(); }

    // Saves through the record layer (insert or update); see RecordStore::save.
    SaveResult save();
    // Deletes the row with this record's primary key; see RecordStore::remove.
    SaveResult remove();

    // Hooks run on the database queue just before a row is written; answering false refuses
    // the save. They may change fields (time stamps, for example).
    virtual bool shouldInsert() { return true; }
    virtual bool shouldUpdate() { return true; }

    // Per-property conversion hooks, run on the database queue. The base implementation is the
    // layer's own conversion (SqlValue); overrides handle their properties and call the base for
    // the rest.
    virtual QVariant
    serializedDatabaseRepresentationOfValueForPropertyNamed(const QVariant &value,
                                                            const QString &propertyName);
    virtual QVariant
    unserializedRepresentationOfDatabaseValueForPropertyNamed(const QVariant &storedValue,
                                                              const QString &propertyName);
    // Whether the hooks above convert this property themselves rather than hand it to the
    // layer's conversion. A class that overrides them answers for the properties it converts and
    // asks its base for the rest; the layer then writes the other columns straight from their
    // getters, as the base conversion would, without a call through the hooks for each. Asked
    // on the database queue under the record's lock, like the hooks.
    virtual bool convertsPropertyItself(const QString &propertyName)
    {
        Q_UNUSED(propertyName);
        return false;
    }
    // Whether convertsPropertyItself speaks for this class's hooks (see PT_RECORD).
    virtual bool listsItsConvertedProperties() const { return true; }
    // Whether the hooks store this property, a QDateTime, as StoredDateText's text (null for an
    // invalid date), as the date lists of content records do. Asked, on the database queue
    // under the record's lock, for QDateTime columns before convertsPropertyItself: the layer
    // then writes that text itself, without a call through the hooks for each such column.
    virtual bool storesPropertyAsDateText(const QString &propertyName)
    {
        Q_UNUSED(propertyName);
        return false;
    }
    // Whether storesPropertyAsDateText speaks for this class's hooks (see PT_RECORD).
    virtual bool listsItsDateTextProperties() const { return true; }

    // Reads or writes a property by name under the record's lock.
    QVariant value(const char *propertyName) const;
    bool setValue(const char *propertyName, const QVariant &value);

    // Memory-only state: fields without a column that still mirror stored rows (the child
    // records a repository attached). Answers a block that puts those fields back to their
    // present values, or nothing when the record has none. The layer keeps the block while a
    // transaction runs, together with the record itself, and runs it if the transaction rolls
    // back. Write such fields with setMemoryOnly().
    virtual std::function<void()> memoryOnlyStateRestorer() { return {}; }

protected:
    // Field access for subclasses' getters and setters.
    [[nodiscard]] std::unique_lock<RecordFieldMutex> fieldLock() const
    {
        return std::unique_lock(m_fieldMutex);
    }
    template <typename V> V get(const V &field) const
    {
        auto lock = fieldLock();
        return field;
    }
    template <typename V, typename W> void set(V &field, W &&value)
    {
        auto lock = fieldLock();
        field = std::forward<W>(value);
    }
    // Writes a memory-only field. On the database queue inside a transaction the layer first
    // notes the record as it is, so that a rollback restores these fields as well.
    template <typename V, typename W> void setMemoryOnly(V &field, W &&value)
    {
        willChangeMemoryOnlyState();
        set(field, std::forward<W>(value));
    }

private:
    friend class RecordStore;
    friend struct RecordAccess;

    void willChangeMemoryOnlyState();

    // Guards every field of the subclass; readers and writers on any thread, the layer on the
    // database queue. Recursive so that a hook may use the accessors while the layer holds it.
    mutable RecordFieldMutex m_fieldMutex;
    // Set on the database queue, read anywhere.
    std::atomic_bool m_existsInDatabase{false};
    // The values last written to or read from the row, in column order, and the key they were
    // stored under; touched only on the database queue.
    std::vector<QVariant> m_storedValues;
    QString m_storedKey;
    // The transaction that last noted this record in the layer's journal; database queue only.
    quint64 m_journalledIn = 0;
};

using RecordPtr = std::shared_ptr<Record>;
using RecordList = QList<RecordPtr>;

} // namespace pt

Q_DECLARE_METATYPE(pt::RecordPtr)
Q_DECLARE_METATYPE(pt::RecordList)
