#pragma once

#include "Services/Brand/CustomerTheme.h"
#include "Services/Config/BrandConfigLayer.h"

#include <QUrl>
#include <QVariantMap>

// The brand: the contents of the bundle file "customer".
class Brand
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString customerName MEMBER customerName)
    Q_PROPERTY(QString customerLegalName MEMBER customerLegalName)
    Q_PROPERTY(QString mobileCustomerId MEMBER mobileCustomerId)
    Q_PROPERTY(QString appName MEMBER appName)
    Q_PROPERTY(QVariantMap identifiers MEMBER identifiers)
    Q_PROPERTY(QString supportEmail MEMBER supportEmail)
    Q_PROPERTY(QUrl marketingURL MEMBER marketingURL)
    Q_PROPERTY(CustomerTheme theme MEMBER theme)
    Q_PROPERTY(QVariantMap keys MEMBER keys)
    Q_PROPERTY(QVariantMap features MEMBER features)

public:
    QString name;
    QString customerName;
    QString customerLegalName;
    QString mobileCustomerId;
    QString appName;
    QVariantMap identifiers; // endpoint name -> customer identifier
    QString supportEmail;
    QUrl marketingURL;
    CustomerTheme theme;
    QVariantMap keys;     // build type or "any" -> entries
    QVariantMap features; // build type or "any" -> entries

    static QHash<QString, QString> JSONKeyPathsByPropertyKey();
    static std::optional<pt::JsonTransformer> JSONTransformerForKey(QByteArrayView key);

    // The customer identifier for an endpoint name; empty when the brand names none.
    QString identifierForEndpoint(const QString &endpointName) const;
    BrandConfigLayer configLayer() const { return {keys, features, mobileCustomerId}; }
};
