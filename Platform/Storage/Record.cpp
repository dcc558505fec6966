/*
 * Implements Record's reflection helpers, which look properties up on recordMetaObject() and read
 * or write them on the gadget under the field lock. It also passes save, remove and memory-only
 * change notices to RecordStore. The default conversion hooks hand values to SqlValue, converting
 * a stored value to the property's declared meta type.
 */
#include "Platform/Storage/Record.h"

#include "Platform/Storage/RecordStore.h"
#include "Platform/Storage/SqlValue.h"

#include <QMetaProperty>

namespace pt {

QString Record::recordClassName() const
{
    // Keeps the text after the last "::", so pt::Note becomes Note.
    return QString::fromLatin1(recordMetaObject()->className()).section(QLatin1String("::"), -1);
}

QVariant Record::primaryKeyValue() const
{
    // Record classes declare their key first (the table's first column).
    const QMetaObject *meta = recordMetaObject();
    // propertyOffset() indexes the first property the class itself declares; when it declares
    // none, there is no key.
    if (meta->propertyOffset() >= meta->propertyCount())
        return {};
    auto lock = fieldLock();
    return meta->property(meta->propertyOffset()).readOnGadget(this);
}

SaveResult Record::save()
{
    // An instance not owned by a shared_ptr gives null here, and the call fails without reaching
    // the store.
    const RecordPtr self = weak_from_this().lock();
    return self ? RecordStore::save(self) : SaveResult::Failed;
}

SaveResult Record::remove()
{
    const RecordPtr self = weak_from_this().lock();
    return self ? RecordStore::remove(self) : SaveResult::Failed;
}

void Record::willChangeMemoryOnlyState()
{
    RecordStore::willChangeMemoryOnlyState(*this);
}

QVariant Record::serializedDatabaseRepresentationOfValueForPropertyNamed(const QVariant &value,
                                                                         const QString &)
{
    return SqlValue::fromProperty(value);
}

QVariant
Record::unserializedRepresentationOfDatabaseValueForPropertyNamed(const QVariant &storedValue,
                                                                  const QString &propertyName)
{
    const QMetaObject *meta = recordMetaObject();
    const int index = meta->indexOfProperty(propertyName.toUtf8().constData());
    // An unknown property name gets the stored value back unconverted.
    if (index < 0)
        return storedValue;
    return SqlValue::toProperty(storedValue, meta->property(index).metaType());
}

QVariant Record::value(const char *propertyName) const
{
    const QMetaObject *meta = recordMetaObject();
    const int index = meta->indexOfProperty(propertyName);
    if (index < 0)
        return {};
    auto lock = fieldLock();
    return meta->property(index).readOnGadget(this);
}

bool Record::setValue(const char *propertyName, const QVariant &value)
{
    const QMetaObject *meta = recordMetaObject();
    const int index = meta->indexOfProperty(propertyName);
    if (index < 0)
        return false;
    auto lock = fieldLock();
    return meta->property(index).writeOnGadget(this, value);
}

} // namespace pt
