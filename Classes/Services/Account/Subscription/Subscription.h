/*
 * Declares the membership record that SubscriptionService stores. It has eleven Q_PROPERTY values,
 * each read and written through pt::Record's get and set on a private member, so the record layer
 * reaches every property by name. SubscriptionAPIModelV1::subscription copies in the server-sent
 * values, while only shouldInsert fills createdAt. The two conversion overrides send expiry,
 * serverTime and createdAt through MembershipDates and leave the rest to the base class.
 */
#pragma once

#include "Platform/Storage/Record.h"

#include <QDateTime>
#include <QString>
#include <memory>

// The member's membership as the server last reported it; the table holds at most that one
// row after every successful refresh.
class Subscription : public pt::Record
{
    Q_GADGET
    PT_RECORD(Subscription)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QString status READ status WRITE setStatus)
    Q_PROPERTY(QDateTime expiry READ expiry WRITE setExpiry)
    Q_PROPERTY(QDateTime serverTime READ serverTime WRITE setServerTime)
    Q_PROPERTY(double price READ price WRITE setPrice)
    Q_PROPERTY(QString currency READ currency WRITE setCurrency)
    Q_PROPERTY(double userPrice READ userPrice WRITE setUserPrice)
    Q_PROPERTY(QString userCurrency READ userCurrency WRITE setUserCurrency)
    Q_PROPERTY(QString userCurrencySymbol READ userCurrencySymbol WRITE setUserCurrencySymbol)
    Q_PROPERTY(int pauseMonthsLeft READ pauseMonthsLeft WRITE setPauseMonthsLeft)
    Q_PROPERTY(QDateTime createdAt READ createdAt WRITE setCreatedAt)

public:
    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &value) { set(m_identifier, value); }
    QString status() const { return get(m_status); }
    void setStatus(const QString &value) { set(m_status, value); }
    QDateTime expiry() const { return get(m_expiry); }
    void setExpiry(const QDateTime &value) { set(m_expiry, value); }
    QDateTime serverTime() const { return get(m_serverTime); }
    void setServerTime(const QDateTime &value) { set(m_serverTime, value); }
    double price() const { return get(m_price); }
    void setPrice(double value) { set(m_price, value); }
    QString currency() const { return get(m_currency); }
    void setCurrency(const QString &value) { set(m_currency, value); }
    double userPrice() const { return get(m_userPrice); }
    void setUserPrice(double value) { set(m_userPrice, value); }
    QString userCurrency() const { return get(m_userCurrency); }
    void setUserCurrency(const QString &value) { set(m_userCurrency, value); }
    QString userCurrencySymbol() const { return get(m_userCurrencySymbol); }
    void setUserCurrencySymbol(const QString &value) { set(m_userCurrencySymbol, value); }
    int pauseMonthsLeft() const { return get(m_pauseMonthsLeft); }
    void setPauseMonthsLeft(int value) { set(m_pauseMonthsLeft, value); }
    QDateTime createdAt() const { return get(m_createdAt); }
    void setCreatedAt(const QDateTime &value) { set(m_createdAt, value); }

    // Stamps createdAt; a membership row is replaced, never updated, so it has no update stamp.
    bool shouldInsert() override;

    QVariant
    serializedDatabaseRepresentationOfValueForPropertyNamed(const QVariant &value,
                                                            const QString &propertyName) override;
    QVariant
    unserializedRepresentationOfDatabaseValueForPropertyNamed(const QVariant &storedValue,
                                                              const QString &propertyName) override;

private:
    QString m_identifier;
    // Holds the server's state text unchanged. SubscriptionRules parses it case-sensitively, so
    // any other spelling counts as Unknown and grants no access.
    QString m_status;
    QDateTime m_expiry;
    // The server's clock at the time of its answer, parsed by the API model's date transformer.
    QDateTime m_serverTime;
    // Zero until set; the API model copies price and the member-facing userPrice separately, each
    // with its own currency.
    double m_price = 0;
    QString m_currency;
    double m_userPrice = 0;
    QString m_userCurrency;
    QString m_userCurrencySymbol;
    // Zero until set from the server's pause_months_left.
    int m_pauseMonthsLeft = 0;
    // Empty until shouldInsert stamps it; the API model does not set it.
    QDateTime m_createdAt;
};

using SubscriptionPtr = std::shared_ptr<Subscription>;
