#pragma once

#include "Platform/Storage/Record.h"

#include <QDateTime>
#include <QStringList>
#include <atomic>

// Base of the content records: stamps createdAt and updatedAt, and stores the date properties
// its subclass lists as ISO-8601 text in UTC ("2015-03-01T12:34:56Z"), which keeps text order
// equal to time order in SQL. Other dates keep the record layer's form (seconds since 1970).
class PTBaseRecord : public pt::Record
{
    Q_GADGET
    PT_RECORD(PTBaseRecord)
    Q_PROPERTY(QDateTime createdAt READ createdAt WRITE setCreatedAt)
    Q_PROPERTY(QDateTime updatedAt READ updatedAt WRITE setUpdatedAt)

public:
    QDateTime createdAt() const { return get(m_createdAt); }
    void setCreatedAt(const QDateTime &value) { set(m_createdAt, value); }
    QDateTime updatedAt() const { return get(m_updatedAt); }
    void setUpdatedAt(const QDateTime &value) { set(m_updatedAt, value); }

    bool shouldInsert() override;
    bool shouldUpdate() override;

    // Runs before the first conversion, under the record's lock. The base fills
    // defaultDateFields when no list is set; subclasses set _dateFields to their own list when
    // it is not yet set. The lists stay as they are from then on.
    virtual void setupDateFields();

    QVariant
    serializedDatabaseRepresentationOfValueForPropertyNamed(const QVariant &value,
                                                            const QString &propertyName) override;
    QVariant
    unserializedRepresentationOfDatabaseValueForPropertyNamed(const QVariant &storedValue,
                                                              const QString &propertyName) override;
    // The listed date properties.
    bool convertsPropertyItself(const QString &propertyName) override;
    // The listed date properties: the layer writes their text without the hooks.
    bool storesPropertyAsDateText(const QString &propertyName) override;

    // The date properties stored as text: _dateFields when set, else defaultDateFields.
    QStringList listedDateFields() const;
    bool isListedDateField(const QString &propertyName) const;

    // The date text conversion, for records that store dates the same way without this base.
    static QVariant dateTextForValue(const QVariant &value);
    static QVariant dateForText(const QVariant &storedValue);

protected:
    QStringList _dateFields;
    QStringList defaultDateFields;

private:
    // Sets the lists up once; afterwards the conversions read them without the lock.
    void ensureDateFields();
    // After ensureDateFields: whether the name is listed.
    bool isSetUpDateField(const QString &propertyName) const;
    // Whether the name is in the list in force; the caller holds the lock or the lists are set up.
    bool listsDateField(const QString &propertyName) const;

    QDateTime m_createdAt;
    QDateTime m_updatedAt;
    // Whether setupDateFields ran; set under the field lock, read on any thread (the database
    // queue converts, any thread may save).
    std::atomic_bool m_dateFieldsSetUp{false};
    // Bit n set when a listed name has n characters (names of 64 or more set bit 63): most
    // columns are told apart from the listed dates by their length alone, and the layer asks
    // for every column of every row. Written before m_dateFieldsSetUp is released.
    quint64 m_listedLengths = 0;
};
