#include "Services/Storage/PTBaseRecord.h"

#include "Platform/Core/Iso8601.h"

namespace {

// The stored text has whole seconds; stamping whole seconds keeps memory equal to the row.
QDateTime now()
{
    const QDateTime current = QDateTime::currentDateTimeUtc();
    return QDateTime::fromSecsSinceEpoch(current.toSecsSinceEpoch(), Qt::UTC);
}

bool isEmptyValue(const QVariant &value)
{
    if (!value.isValid())
        return true;
    if (value.typeId() == QMetaType::QDateTime)
        return !value.toDateTime().isValid();
    if (value.typeId() == QMetaType::QString)
        return value.toString().isEmpty();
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
    auto lock = fieldLock();
    if (_dateFields.isEmpty() && defaultDateFields.isEmpty())
        defaultDateFields = {QStringLiteral("createdAt"), QStringLiteral("updatedAt")};
}

QStringList PTBaseRecord::listedDateFields() const
{
    auto lock = fieldLock();
    return _dateFields.isEmpty() ? defaultDateFields : _dateFields;
}

QVariant
PTBaseRecord::serializedDatabaseRepresentationOfValueForPropertyNamed(const QVariant &value,
                                                                      const QString &propertyName)
{
    setupDateFields();
    if (!isEmptyValue(value) && listedDateFields().contains(propertyName))
        return dateTextForValue(value);
    return pt::Record::serializedDatabaseRepresentationOfValueForPropertyNamed(value, propertyName);
}

QVariant
PTBaseRecord::unserializedRepresentationOfDatabaseValueForPropertyNamed(const QVariant &storedValue,
                                                                        const QString &propertyName)
{
    setupDateFields();
    if (!isEmptyValue(storedValue) && listedDateFields().contains(propertyName))
        return dateForText(storedValue);
    return pt::Record::unserializedRepresentationOfDatabaseValueForPropertyNamed(storedValue,
                                                                                 propertyName);
}

QVariant PTBaseRecord::dateTextForValue(const QVariant &value)
{
    const QDateTime date = value.toDateTime();
    return date.isValid() ? QVariant(pt::Iso8601::format(date)) : QVariant();
}

QVariant PTBaseRecord::dateForText(const QVariant &storedValue)
{
    const auto parsed = pt::Iso8601::parse(storedValue.toString());
    return parsed ? QVariant(*parsed) : QVariant(QDateTime());
}
