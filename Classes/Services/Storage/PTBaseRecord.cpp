#include "Services/Storage/PTBaseRecord.h"

#include "Platform/Core/Iso8601.h"
#include "Platform/Storage/StoredDateText.h"

#include <algorithm>

namespace {

// The stored text has whole seconds; stamping whole seconds keeps memory equal to the row.
// The rows saved within one second share the stamp built for the first of them.
QDateTime now()
{
    thread_local qint64 second = -1;
    thread_local QDateTime stamp;
    const qint64 current = QDateTime::currentSecsSinceEpoch();
    if (current != second) {
        stamp = QDateTime::fromSecsSinceEpoch(current, Qt::UTC);
        second = current;
    }
    return stamp;
}

quint64 lengthBit(const QString &name)
{
    return quint64(1) << std::min<qsizetype>(name.size(), 63);
}

bool isEmptyValue(const QVariant &value)
{
    if (!value.isValid())
        return true;
    if (value.typeId() == QMetaType::QDateTime)
        return !static_cast<const QDateTime *>(value.constData())->isValid();
    if (value.typeId() == QMetaType::QString)
        return static_cast<const QString *>(value.constData())->isEmpty();
    return false;
}

} // namespace

bool PTBaseRecord::shouldInsert()
{
    const QDateTime stamp = now();
    setCreatedAt(stamp);
    setUpdatedAt(stamp);
    return true;
}

bool PTBaseRecord::shouldUpdate()
{
    setUpdatedAt(now());
    return true;
}

void PTBaseRecord::setupDateFields()
{
    // Built once and shared: every record sets its list up, and a sync makes thousands.
    static const QStringList stamps{QStringLiteral("createdAt"), QStringLiteral("updatedAt")};
    auto lock = fieldLock();
    if (_dateFields.isEmpty() && defaultDateFields.isEmpty())
        defaultDateFields = stamps;
}

QStringList PTBaseRecord::listedDateFields() const
{
    auto lock = fieldLock();
    return _dateFields.isEmpty() ? defaultDateFields : _dateFields;
}

bool PTBaseRecord::isListedDateField(const QString &propertyName) const
{
    auto lock = fieldLock();
    return listsDateField(propertyName); // the lists as they are, set up or not
}

void PTBaseRecord::ensureDateFields()
{
    if (m_dateFieldsSetUp.load(std::memory_order_acquire))
        return;
    auto lock = fieldLock();
    if (m_dateFieldsSetUp.load(std::memory_order_relaxed))
        return; // set up by another thread while this one waited for the lock
    setupDateFields();
    const QStringList &listed = _dateFields.isEmpty() ? defaultDateFields : _dateFields;
    quint64 lengths = 0;
    for (const QString &field : listed)
        lengths |= lengthBit(field);
    m_listedLengths = lengths;
    m_dateFieldsSetUp.store(true, std::memory_order_release);
}

bool PTBaseRecord::isSetUpDateField(const QString &propertyName) const
{
    return (m_listedLengths & lengthBit(propertyName)) && listsDateField(propertyName);
}

bool PTBaseRecord::listsDateField(const QString &propertyName) const
{
    const QStringList &listed = _dateFields.isEmpty() ? defaultDateFields : _dateFields;
    // Asked for every column of every row saved or read: QString's == tells most names apart by
    // their length, where QStringList::contains compares each name character by character.
    return std::any_of(listed.begin(), listed.end(),
                       [&propertyName](const QString &field) { return field == propertyName; });
}

QVariant
PTBaseRecord::serializedDatabaseRepresentationOfValueForPropertyNamed(const QVariant &value,
                                                                      const QString &propertyName)
{
    ensureDateFields();
    if (isSetUpDateField(propertyName) && !isEmptyValue(value))
        return dateTextForValue(value);
    return pt::Record::serializedDatabaseRepresentationOfValueForPropertyNamed(value, propertyName);
}

QVariant
PTBaseRecord::unserializedRepresentationOfDatabaseValueForPropertyNamed(const QVariant &storedValue,
                                                                        const QString &propertyName)
{
    ensureDateFields();
    if (isSetUpDateField(propertyName) && !isEmptyValue(storedValue))
        return dateForText(storedValue);
    return pt::Record::unserializedRepresentationOfDatabaseValueForPropertyNamed(storedValue,
                                                                                 propertyName);
}

bool PTBaseRecord::convertsPropertyItself(const QString &propertyName)
{
    ensureDateFields();
    return isSetUpDateField(propertyName) || pt::Record::convertsPropertyItself(propertyName);
}

bool PTBaseRecord::storesPropertyAsDateText(const QString &propertyName)
{
    ensureDateFields();
    return isSetUpDateField(propertyName);
}

QVariant PTBaseRecord::dateTextForValue(const QVariant &value)
{
    const QDateTime date = value.toDateTime();
    return date.isValid() ? QVariant(pt::StoredDateText::of(date)) : QVariant();
}

QVariant PTBaseRecord::dateForText(const QVariant &storedValue)
{
    const auto parsed = pt::Iso8601::parse(storedValue.toString());
    return parsed ? QVariant(*parsed) : QVariant(QDateTime());
}
