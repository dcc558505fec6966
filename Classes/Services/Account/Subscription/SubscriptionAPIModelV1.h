#pragma once

#include "Services/API/PTBaseAPIModel.h"
#include "Services/Account/Subscription/Subscription.h"

// The membership as the server sends it under "subscription".
class SubscriptionAPIModelV1 : public PTBaseAPIModel
{
    Q_GADGET
    // The server's number arrives as decimal text: exact however large it grows.
    Q_PROPERTY(QString identifier MEMBER identifier)
    Q_PROPERTY(double price MEMBER price)
    Q_PROPERTY(QString currency MEMBER currency)
    Q_PROPERTY(double userPrice MEMBER userPrice)
    Q_PROPERTY(QString userCurrency MEMBER userCurrency)
    Q_PROPERTY(QString userCurrencySymbol MEMBER userCurrencySymbol)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QDateTime expiry MEMBER expiry)
    Q_PROPERTY(QDateTime serverTime MEMBER serverTime)
    Q_PROPERTY(double nextBillingPeriodAmount MEMBER nextBillingPeriodAmount)
    Q_PROPERTY(int pauseMonthsLeft MEMBER pauseMonthsLeft)

public:
    QString identifier;
    double price = 0;
    QString currency;
    double userPrice = 0;
    QString userCurrency;
    QString userCurrencySymbol;
    QString status;
    QDateTime expiry;
    QDateTime serverTime;
    double nextBillingPeriodAmount = 0;
    int pauseMonthsLeft = 0;

    static QHash<QString, QString> JSONKeyPathsByPropertyKey();
    static std::optional<pt::JsonTransformer> JSONTransformerForKey(QByteArrayView key);

    // A new, unsaved membership with the model's values (the billing amount stays here).
    SubscriptionPtr subscription() const;
};
