/*
 * Maps the server's user object. It renames the snake_case keys to properties, parses "dob" as the
 * stamps are parsed, and turns the result into an unsaved Account.
 */
#include "Services/Account/AccountAPIModelV1.h"

#include "Platform/Storage/RecordStore.h"

QHash<QString, QString> AccountAPIModelV1::JSONKeyPathsByPropertyKey()
{
    // This table replaces the base's empty one. Properties not listed, such as "email",
    // "postCode", "photo" and "token", read the JSON key of their own name.
    return {
        {QStringLiteral("identifier"), QStringLiteral("id")},
        {QStringLiteral("firstName"), QStringLiteral("first_name")},
        {QStringLiteral("middleName"), QStringLiteral("middle_name")},
        {QStringLiteral("lastName"), QStringLiteral("last_name")},
        {QStringLiteral("customerIdentifier"), QStringLiteral("customer_id")},
        {QStringLiteral("createdAt"), QStringLiteral("created_at")},
        {QStringLiteral("updatedAt"), QStringLiteral("updated_at")},
    };
}

std::optional<pt::JsonTransformer> AccountAPIModelV1::JSONTransformerForKey(QByteArrayView key)
{
    // Date-only text does not parse with this transformer, so such a "dob" arrives empty.
    if (key == "dob")
        return _dateTransformer();
    return PTBaseAPIModel::JSONTransformerForKey(key);
}

AccountPtr AccountAPIModelV1::account() const
{
    auto account = pt::RecordStore::make<Account>();
    account->setIdentifier(identifier);
    // The e-mail fills both the sign-in address and the email field.
    account->setAccount(email);
    account->setFirstName(firstName);
    account->setMiddleName(middleName);
    account->setLastName(lastName);
    account->setDob(dob);
    account->setCity(city);
    account->setState(state);
    account->setPostCode(postCode);
    account->setCountry(country);
    account->setGender(gender);
    account->setEmail(email);
    account->setPhotoURL(photo);
    account->setCustomerIdentifier(customerIdentifier);
    // The payload's stamps become the server stamps; the record's own stamps are set when it is
    // saved.
    account->setServerUpdatedAt(updatedAt);
    account->setServerCreatedAt(createdAt);
    // The clear token must be sealed before this record is stored.
    account->setCleartextAuthenticationToken(token);
    return account;
}
