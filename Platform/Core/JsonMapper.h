#pragma once

#include "Platform/Core/Error.h"

#include <QByteArrayView>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QVariant>

#include <concepts>
#include <functional>
#include <optional>
#include <vector>

// Mapping between JSON objects and model classes.
//
// A model is a Q_GADGET with one Q_PROPERTY per field. Two optional static hooks shape it:
//
//   static QHash<QString, QString> JSONKeyPathsByPropertyKey();
//       property name -> JSON key path ("a.b" walks nested objects); a property the map does
//       not name is read from the JSON key of its own name.
//   static std::optional<pt::JsonTransformer> JSONTransformerForKey(QByteArrayView property);
//       a value transformer for the property, or nothing to convert by the property's type.
//
// Rules: a missing key leaves the property unset; JSON null reaches a transformer as nothing
// (and leaves a property without transformer unset); a value of the wrong shape is a mapping
// error, returned, never thrown. Whole numbers are read with QJsonValue::toInteger(), exact
// over the full signed 64-bit range; into a text property a whole number becomes its decimal
// text, which is how server identifiers are kept. Numbers beyond 64 bits cannot be held
// exactly and are a mapping error there.

namespace pt {

// Converts one property between its JSON value and its value in the model.
struct JsonTransformer
{
    // From JSON: nothing stands for JSON null. Answers the value, an invalid variant for
    // "no value" (the property stays unset), or a mapping error.
    std::function<Result<QVariant>(const std::optional<QJsonValue> &)> fromJson;
    // To JSON: nothing is written as null. Optional; without it the property is written by
    // its type.
    std::function<std::optional<QJsonValue>(const QVariant &)> toJson;
};

namespace JsonMapping {

inline const QString errorDomain = QStringLiteral("mapping");
enum ErrorCode {
    NotAnObject = 1,   // the payload (or a nested model) is not a JSON object
    NotAnArray = 2,    // a list was expected
    WrongValueType = 3, // a value whose JSON type does not fit the property
    UnsupportedType = 4, // the property's type needs a transformer and has none
    BadKeyPath = 5,     // a key path runs through a value that is not an object
};

Error makeError(ErrorCode code, const QString &message);

// How one writable property is read: its key path, split, and its transformer.
struct PropertyReading
{
    int propertyIndex = -1;
    QString keyPath;
    QStringList keys;
    std::optional<JsonTransformer> transformer;
};

// The non-template core; the templates below supply the hooks of one model class.
struct ModelDescription
{
    const QMetaObject *metaObject = nullptr;
    QHash<QString, QString> keyPaths;
    std::function<std::optional<JsonTransformer>(QByteArrayView)> transformerForKey;
    // What the hooks answer for each writable property, asked once (see planReading); read
    // from the hooks object by object while empty.
    std::vector<PropertyReading> reading;
};

// Fills `model.reading` from its meta-object and hooks.
void planReading(ModelDescription &model);

std::optional<Error> readInto(void *gadget, const ModelDescription &model,
                              const QJsonObject &json);
Result<QJsonObject> write(const void *gadget, const ModelDescription &model);

// Conversion by type, used for properties without a transformer (and by transformers that
// want the default for a plain value).
Result<QVariant> valueForType(QMetaType type, const QJsonValue &json);
// An invalid variant becomes JSON null; a type with no JSON form is an UnsupportedType error.
Result<QJsonValue> jsonForValue(const QVariant &value);

} // namespace JsonMapping

template <typename M>
concept JsonModel = std::default_initializable<M> && requires {
    { M::staticMetaObject } -> std::convertible_to<const QMetaObject &>;
};

namespace JsonMapper {

// The hooks of a model class answer alike for every object, so they are asked once per class:
// a list of a thousand objects would otherwise rebuild the key-path map and every transformer
// a thousand times.
template <JsonModel M>
const JsonMapping::ModelDescription &describe()
{
    static const JsonMapping::ModelDescription described = [] {
        JsonMapping::ModelDescription model;
        model.metaObject = &M::staticMetaObject;
        if constexpr (requires { M::JSONKeyPathsByPropertyKey(); })
            model.keyPaths = M::JSONKeyPathsByPropertyKey();
        if constexpr (requires(QByteArrayView key) { M::JSONTransformerForKey(key); })
            model.transformerForKey = [](QByteArrayView key) {
                return M::JSONTransformerForKey(key);
            };
        JsonMapping::planReading(model);
        return model;
    }();
    return described;
}

template <JsonModel M>
Result<M> fromJson(const QJsonObject &json)
{
    M model;
    if (auto error = JsonMapping::readInto(&model, describe<M>(), json))
        return *std::move(error);
    return model;
}

template <JsonModel M>
Result<M> fromJson(const QJsonValue &json)
{
    if (!json.isObject()) {
        return JsonMapping::makeError(JsonMapping::NotAnObject,
                                      QStringLiteral("%1 expects a JSON object")
                                          .arg(QLatin1String(M::staticMetaObject.className())));
    }
    return fromJson<M>(json.toObject());
}

// A list of models; any element that cannot be mapped fails the whole list.
template <JsonModel M>
Result<QList<M>> listFromJson(const QJsonValue &json)
{
    if (!json.isArray()) {
        return JsonMapping::makeError(JsonMapping::NotAnArray,
                                      QStringLiteral("a list of %1 expects a JSON array")
                                          .arg(QLatin1String(M::staticMetaObject.className())));
    }
    QList<M> models;
    const QJsonArray array = json.toArray();
    models.reserve(array.size());
    for (const QJsonValue &element : array) {
        auto model = fromJson<M>(element);
        if (!model)
            return model.error();
        models.append(std::move(model).value());
    }
    return models;
}

template <JsonModel M>
Result<QJsonObject> toJson(const M &model)
{
    return JsonMapping::write(&model, describe<M>());
}

// Transformer for a property holding a nested model (JSON object).
template <JsonModel M>
JsonTransformer modelTransformer()
{
    return {[](const std::optional<QJsonValue> &json) -> Result<QVariant> {
                if (!json)
                    return QVariant();
                auto model = fromJson<M>(*json);
                if (!model)
                    return model.error();
                return QVariant::fromValue(std::move(model).value());
            },
            [](const QVariant &value) -> std::optional<QJsonValue> {
                auto json = toJson<M>(value.value<M>());
                return json ? std::optional<QJsonValue>(json.value()) : std::nullopt;
            }};
}

// Transformer for a property holding a QList of nested models (JSON array of objects).
template <JsonModel M>
JsonTransformer modelListTransformer()
{
    return {[](const std::optional<QJsonValue> &json) -> Result<QVariant> {
                if (!json)
                    return QVariant();
                auto models = listFromJson<M>(*json);
                if (!models)
                    return models.error();
                return QVariant::fromValue(std::move(models).value());
            },
            [](const QVariant &value) -> std::optional<QJsonValue> {
                QJsonArray array;
                for (const M &model : value.value<QList<M>>()) {
                    auto json = toJson<M>(model);
                    if (!json)
                        return std::nullopt;
                    array.append(json.value());
                }
                return array;
            }};
}

} // namespace JsonMapper

} // namespace pt
