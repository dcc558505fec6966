#pragma once

#include "Services/API/PTBaseAPIModel.h"
#include "Services/Account/Account.h"

#include <QUrl>

// The server's user object, the payload under "user". Identifiers arrive as numbers and are
// kept as their decimal text.
class AccountAPIModelV1 : public PTBaseAPIModel
{
    Q_GADGET
    Q_PROPERTY(QString identifier MEMBER identifier)
    Q_PROPERTY(QString email MEMBER email)
    Q_PROPERTY(QString firstName MEMBER firstName)
    Q_PROPERTY(QString middleName MEMBER middleName)
    Q_PROPERTY(QString lastName MEMBER lastName)
    Q_PROPERTY(QDateTime dob MEMBER dob)
    Q_PROPERTY(QString city MEMBER city)
    Q_PROPERTY(QString state MEMBER state)
    Q_PROPERTY(QString postCode MEMBER postCode)
    Q_PROPERTY(QString country MEMBER country)
    Q_PROPERTY(QString gender MEMBER gender)
    Q_PROPERTY(QUrl photo MEMBER photo)
    Q_PROPERTY(QString customerIdentifier MEMBER customerIdentifier)
    Q_PROPERTY(QString token MEMBER token)

public:
    QString identifier;
    QString email;
    QString firstName;
    QString middleName;
    QString lastName;
    QDateTime dob;
    QString city;
    QString state;
    QString postCode; // "postCode" as the server spells it
    QString country;
    QString gender;
    QUrl photo;
    QString customerIdentifier;
    QString token; // null when the answer carries none

    static QHash<QString, QString> JSONKeyPathsByPropertyKey();
    static std::optional<pt::JsonTransformer> JSONTransformerForKey(QByteArrayView key);

    // A new, unsaved account holding the token in clear until it is stored.
    AccountPtr account() const;
};
