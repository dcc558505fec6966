#pragma once

#include "Platform/Storage/Record.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <QUrl>
#include <memory>

// The signed-in member: one row of the table Account. The server's token is only ever stored
// encrypted (see SecureDataService); an account without one is signed out. Dates listed in
// dateFields are stored as ISO-8601 text in UTC, like the content records'.
class Account : public pt::Record
{
    Q_GADGET
    PT_RECORD(Account)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QString account READ account WRITE setAccount)
    Q_PROPERTY(QByteArray encryptedAuthenticationToken READ encryptedAuthenticationToken WRITE
                   setEncryptedAuthenticationToken)
    Q_PROPERTY(QString customerIdentifier READ customerIdentifier WRITE setCustomerIdentifier)
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName)
    Q_PROPERTY(QString middleName READ middleName WRITE setMiddleName)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName)
    Q_PROPERTY(QDateTime dob READ dob WRITE setDob)
    Q_PROPERTY(QString city READ city WRITE setCity)
    Q_PROPERTY(QString state READ state WRITE setState)
    Q_PROPERTY(QString postCode READ postCode WRITE setPostCode)
    Q_PROPERTY(QString country READ country WRITE setCountry)
    Q_PROPERTY(QString gender READ gender WRITE setGender)
    Q_PROPERTY(QString email READ email WRITE setEmail)
    Q_PROPERTY(QUrl photoURL READ photoURL WRITE setPhotoURL)
    Q_PROPERTY(QDateTime createdAt READ createdAt WRITE setCreatedAt)
    Q_PROPERTY(QDateTime updatedAt READ updatedAt WRITE setUpdatedAt)
    Q_PROPERTY(QDateTime serverCreatedAt READ serverCreatedAt WRITE setServerCreatedAt)
    Q_PROPERTY(QDateTime serverUpdatedAt READ serverUpdatedAt WRITE setServerUpdatedAt)

public:
    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &v) { set(m_identifier, v); }
    // The e-mail the member signs in with.
    QString account() const { return get(m_account); }
    void setAccount(const QString &v) { set(m_account, v); }
    // Null while signed out (stored as NULL).
    QByteArray encryptedAuthenticationToken() const { return get(m_encryptedAuthenticationToken); }
    void setEncryptedAuthenticationToken(const QByteArray &v)
    {
        set(m_encryptedAuthenticationToken, v);
    }
    QString customerIdentifier() const { return get(m_customerIdentifier); }
    void setCustomerIdentifier(const QString &v) { set(m_customerIdentifier, v); }
    QString firstName() const { return get(m_firstName); }
    void setFirstName(const QString &v) { set(m_firstName, v); }
    QString middleName() const { return get(m_middleName); }
    void setMiddleName(const QString &v) { set(m_middleName, v); }
    QString lastName() const { return get(m_lastName); }
    void setLastName(const QString &v) { set(m_lastName, v); }
    QDateTime dob() const { return get(m_dob); }
    void setDob(const QDateTime &v) { set(m_dob, v); }
    QString city() const { return get(m_city); }
    void setCity(const QString &v) { set(m_city, v); }
    QString state() const { return get(m_state); }
    void setState(const QString &v) { set(m_state, v); }
    QString postCode() const { return get(m_postCode); }
    void setPostCode(const QString &v) { set(m_postCode, v); }
    QString country() const { return get(m_country); }
    void setCountry(const QString &v) { set(m_country, v); }
    QString gender() const { return get(m_gender); }
    void setGender(const QString &v) { set(m_gender, v); }
    QString email() const { return get(m_email); }
    void setEmail(const QString &v) { set(m_email, v); }
    QUrl photoURL() const { return get(m_photoURL); }
    void setPhotoURL(const QUrl &v) { set(m_photoURL, v); }
    QDateTime createdAt() const { return get(m_createdAt); }
    void setCreatedAt(const QDateTime &v) { set(m_createdAt, v); }
    QDateTime updatedAt() const { return get(m_updatedAt); }
    void setUpdatedAt(const QDateTime &v) { set(m_updatedAt, v); }
    QDateTime serverCreatedAt() const { return get(m_serverCreatedAt); }
    void setServerCreatedAt(const QDateTime &v) { set(m_serverCreatedAt, v); }
    QDateTime serverUpdatedAt() const { return get(m_serverUpdatedAt); }
    void setServerUpdatedAt(const QDateTime &v) { set(m_serverUpdatedAt, v); }

    // The token in clear, held only on a server copy between its conversion and encryption.
    // Not a column.
    QString cleartextAuthenticationToken() const { return get(m_cleartextAuthenticationToken); }
    void setCleartextAuthenticationToken(const QString &v)
    {
        set(m_cleartextAuthenticationToken, v);
    }

    QStringList dateFields() const { return get(m_dateFields); }
    void setupDateFields();

    bool shouldInsert() override;
    bool shouldUpdate() override;

    QVariant
    serializedDatabaseRepresentationOfValueForPropertyNamed(const QVariant &value,
                                                            const QString &propertyName) override;
    QVariant
    unserializedRepresentationOfDatabaseValueForPropertyNamed(const QVariant &storedValue,
                                                              const QString &propertyName) override;

    // Copies a server copy's fields onto this stored record: a field the server did not send
    // becomes empty, and so does the token when the copy holds none. The row stamps and the
    // clear-text token are not copied.
    void mergeUpdatesFromServerAccount(const Account &server);

private:
    QString m_identifier;
    QString m_account;
    QByteArray m_encryptedAuthenticationToken;
    QString m_customerIdentifier;
    QString m_firstName;
    QString m_middleName;
    QString m_lastName;
    QDateTime m_dob;
    QString m_city;
    QString m_state;
    QString m_postCode;
    QString m_country;
    QString m_gender;
    QString m_email;
    QUrl m_photoURL;
    QDateTime m_createdAt;
    QDateTime m_updatedAt;
    QDateTime m_serverCreatedAt;
    QDateTime m_serverUpdatedAt;
    QString m_cleartextAuthenticationToken;
    QStringList m_dateFields;
};

using AccountPtr = std::shared_ptr<Account>;
