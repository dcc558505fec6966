/*
 * Supplies the base model's JSON transformers: one for the two server stamps, plus a colour
 * transformer that subclasses can pick per key. Each transformer reads an optional JSON value into
 * a QVariant and writes a QVariant back. An absent key or unparseable text becomes an empty
 * QVariant, and only a non-text value fails the mapping.
 */
#include "Services/API/PTBaseAPIModel.h"

#include "Platform/Core/CssColor.h"
#include "Platform/Core/Iso8601.h"

#include <QColor>

namespace {

// Builds the WrongValueType mapping error, e.g. "expected date text" for a number sent where a
// date belongs.
pt::Error notText(const char *what)
{
    return pt::JsonMapping::makeError(pt::JsonMapping::WrongValueType,
                                      QStringLiteral("expected %1 text").arg(QLatin1String(what)));
}

} // namespace

// Only the two stamps get a transformer here, so subclasses check their own keys first and fall
// back to this for the rest.
std::optional<pt::JsonTransformer> PTBaseAPIModel::JSONTransformerForKey(QByteArrayView key)
{
    if (key == "createdAt")
        return createdAtJSONTransformer();
    if (key == "updatedAt")
        return updatedAtJSONTransformer();
    return std::nullopt;
}

pt::JsonTransformer PTBaseAPIModel::_dateTransformer()
{
    return {[](const std::optional<QJsonValue> &json) -> pt::Result<QVariant> {
                // A key missing from the payload leaves the property empty instead of failing the
                // whole object.
                if (!json)
                    return QVariant();
                if (!json->isString())
                    return notText("date");
                const auto date = pt::Iso8601::parse(json->toString());
                // Text that does not parse gives an empty variant, so the property stays an
                // invalid date.
                return date ? QVariant(*date) : QVariant();
            },
            [](const QVariant &value) -> std::optional<QJsonValue> {
                const QDateTime date = value.toDateTime();
                // An invalid date writes no key at all instead of empty text.
                if (!date.isValid())
                    return std::nullopt;
                return QJsonValue(pt::Iso8601::format(date));
            }};
}

pt::JsonTransformer PTBaseAPIModel::_hexColorTransformer()
{
    return {[](const std::optional<QJsonValue> &json) -> pt::Result<QVariant> {
                if (!json)
                    return QVariant();
                if (!json->isString())
                    return notText("colour");
                const auto color = pt::CssColor::parse(json->toString());
                return color ? QVariant(*color) : QVariant();
            },
            [](const QVariant &value) -> std::optional<QJsonValue> {
                const QColor color = value.value<QColor>();
                // A variant without a valid colour is left out of the JSON, like an invalid date.
                if (!color.isValid())
                    return std::nullopt;
                return QJsonValue(pt::CssColor::format(color));
            }};
}
