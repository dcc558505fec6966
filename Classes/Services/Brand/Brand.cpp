/*
 * Tells the JSON mapper how to fill a Brand from the customer file: which JSON key feeds each
 * property, and that the theme object goes through the CustomerTheme model transformer. It also
 * reads back an endpoint's identifier as text.
 */
#include "Services/Brand/Brand.h"

QHash<QString, QString> Brand::JSONKeyPathsByPropertyKey()
{
    return {
        {QStringLiteral("name"), QStringLiteral("name")},
        {QStringLiteral("customerName"), QStringLiteral("customer_name")},
        {QStringLiteral("customerLegalName"), QStringLiteral("customer_legal_name")},
        {QStringLiteral("mobileCustomerId"), QStringLiteral("mobile_customer_id")},
        {QStringLiteral("appName"), QStringLiteral("app_name")},
        {QStringLiteral("identifiers"), QStringLiteral("identifiers")},
        {QStringLiteral("supportEmail"), QStringLiteral("support_email")},
        {QStringLiteral("marketingURL"), QStringLiteral("marketing_url")},
        {QStringLiteral("theme"), QStringLiteral("theme")},
        {QStringLiteral("keys"), QStringLiteral("keys")},
        {QStringLiteral("features"), QStringLiteral("features")},
    };
}

std::optional<pt::JsonTransformer> Brand::JSONTransformerForKey(QByteArrayView key)
{
    if (key == "theme")
        return pt::JsonMapper::modelTransformer<CustomerTheme>();
    // Keys other than theme get no custom transformer.
    return std::nullopt;
}

QString Brand::identifierForEndpoint(const QString &endpointName) const
{
    const QVariant value = identifiers.value(endpointName);
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::LongLong:
        // Strings are returned as they are; integers are written out in decimal.
        return value.toString();
    case QMetaType::Double: // JSON numbers may arrive as doubles; keep whole ones exact
        return QString::number(value.toLongLong());
    // A missing endpoint (an invalid QVariant), booleans, lists and maps all give an empty string.
    default:
        return {};
    }
}
