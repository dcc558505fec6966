/*
 * Stamps and converts the signed-in member's row. The insert and update hooks set the local stamps
 * to the whole second. Properties named in dateFields go to and from text through PTBaseRecord,
 * and everything else goes through the base record. Merging copies a server copy's fields onto the
 * stored row. Both conversion methods call setupDateFields first, because dateFields is empty
 * until it runs.
 */
#include "Services/Account/Account.h"

#include "Services/Storage/PTBaseRecord.h"

namespace {

// The stored text has whole seconds; stamping whole seconds keeps memory equal to the row.
QDateTime now()
{
    // Drops the fraction: 12:00:00.750 becomes 12:00:00, so the value read back from the row
    // compares equal.
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
}

// A null variant, an invalid QDateTime or empty text counts as no date. Such values skip the text
// conversion and reach the base record unchanged.
bool isEmptyDate(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    if (value.typeId() == QMetaType::QDateTime)
        return !value.toDateTime().isValid();
    return value.toString().isEmpty();
}

} // namespace

void Account::setupDateFields()
{
    // The lock keeps concurrent first calls from filling the list twice; once it is filled, later
    // calls leave it as it is.
    auto lock = fieldLock();
    if (m_dateFields.isEmpty())
        m_dateFields = {QStringLiteral("dob"), QStringLiteral("createdAt"),
                        QStringLiteral("updatedAt"), QStringLiteral("serverCreatedAt"),
                        QStringLiteral("serverUpdatedAt")};
}

bool Account::shouldInsert()
{
    // One stamp for both, so a new row starts with createdAt equal to updatedAt.
    const QDateTime stamp = now();
    setCreatedAt(stamp);
    setUpdatedAt(stamp);
    return true;
}

bool Account::shouldUpdate()
{
    setUpdatedAt(now());
    return true;
}

QVariant
Account::serializedDatabaseRepresentationOfValueForPropertyNamed(const QVariant &value,
                                                                 const QString &propertyName)
{
    setupDateFields();
    // Non-date properties, and date properties holding no date, take the base record's
    // representation.
    if (!isEmptyDate(value) && dateFields().contains(propertyName))
        return PTBaseRecord::dateTextForValue(value);
    return pt::Record::serializedDatabaseRepresentationOfValueForPropertyNamed(value, propertyName);
}

QVariant
Account::unserializedRepresentationOfDatabaseValueForPropertyNamed(const QVariant &storedValue,
                                                                   const QString &propertyName)
{
    setupDateFields();
    if (!isEmptyDate(storedValue) && dateFields().contains(propertyName))
        return PTBaseRecord::dateForText(storedValue);
    return pt::Record::unserializedRepresentationOfDatabaseValueForPropertyNamed(storedValue,
                                                                                 propertyName);
}

void Account::mergeUpdatesFromServerAccount(const Account &server)
{
    setIdentifier(server.identifier());
    setAccount(server.account());
    // An empty token from the server becomes a null byte array, the signed-out form.
    setEncryptedAuthenticationToken(server.encryptedAuthenticationToken().isEmpty()
                                        ? QByteArray()
                                        : server.encryptedAuthenticationToken());
    setFirstName(server.firstName());
    setMiddleName(server.middleName());
    setLastName(server.lastName());
    setDob(server.dob());
    setCity(server.city());
    setState(server.state());
    setPostCode(server.postCode());
    setCountry(server.country());
    setGender(server.gender());
    setEmail(server.email());
    setPhotoURL(server.photoURL());
    setCustomerIdentifier(server.customerIdentifier());
    // The server's stamps go to their own fields; createdAt and updatedAt stay local and are set
    // by the save hooks.
    setServerCreatedAt(server.serverCreatedAt());
    setServerUpdatedAt(server.serverUpdatedAt());
}
