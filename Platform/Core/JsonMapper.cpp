/*
 * Maps JSON objects onto Qt gadget properties and back, using a ModelDescription. planReading
 * turns the description into a plan: one entry per writable property, with its key path, the split
 * keys and the transformer. readInto follows that plan. It finds each value with valueAtKeyPath,
 * converts it with the transformer or by meta type through valueForType, and writes it onto the
 * gadget. It stops at the first error and puts the property name in front of the message. write
 * goes the other way over readable properties, using toJson or jsonForValue, and nests the output
 * by key path with setAtKeyPath.
 */
#include "Platform/Core/JsonMapper.h"

#include <QMetaProperty>
#include <QStringList>
#include <QUrl>

#include <cmath>
#include <limits>

namespace pt::JsonMapping {

namespace {

// Doubles hold every whole number up to 2^53 exactly; past that a double is no longer the
// number the server sent.
constexpr double kLargestExactDouble = 9007199254740992.0;

// Keeps the domain and code and prefixes the message. Errors from nested models pass through once
// per level, for example "author: name: expected text, found list".
Error withProperty(const Error &error, const char *property)
{
    Error e = error;
    e.message = QStringLiteral("%1: %2").arg(QLatin1String(property), error.message);
    return e;
}

Error wrongType(const char *expected, const QJsonValue &json)
{
    // Indexed by the QJsonValue::Type value, Null (0) through Object (5); Undefined lies outside
    // that range and is reported as "undefined".
    static const char *const names[] = {"null", "boolean", "number", "text", "list", "object"};
    const int t = static_cast<int>(json.type());
    const char *found = t >= 0 && t < 6 ? names[t] : "undefined";
    return makeError(WrongValueType,
                     QStringLiteral("expected %1, found %2")
                         .arg(QLatin1String(expected), QLatin1String(found)));
}

// The value at a dotted key path: nothing when a key on the way is missing or null.
Result<std::optional<QJsonValue>> valueAtKeyPath(const QJsonObject &root, const QString &path,
                                                 const QStringList &keys)
{
    // Most paths are one key: read it straight from the object, without wrapping the object in
    // a value and unwrapping it again.
    if (keys.size() == 1) {
        // A one-key path cannot run through a non-object, so this branch never gives BadKeyPath.
        QJsonValue value = root.value(keys.first());
        if (value.isUndefined())
            return std::optional<QJsonValue>();
        return std::optional<QJsonValue>(std::move(value));
    }
    // A final null is returned as a value, unlike a null on the way. readInto needs it to hand
    // null to a transformer: {"a":null} for "a.b" gives nothing, {"a":{"b":null}} gives null, and
    // {"a":3} gives BadKeyPath.
    QJsonValue current = root;
    for (const QString &key : keys) {
        if (current.isUndefined() || current.isNull())
            return std::optional<QJsonValue>();
        if (!current.isObject()) {
            return makeError(BadKeyPath,
                             QStringLiteral("key path \"%1\" runs through a non-object").arg(path));
        }
        current = current.toObject().value(key);
    }
    if (current.isUndefined())
        return std::optional<QJsonValue>();
    return std::optional<QJsonValue>(current);
}

void setAtKeyPath(QJsonObject &object, QStringView path, const QJsonValue &value)
{
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        object.insert(path, value);
        return;
    }
    const QStringView head = path.left(dot);
    // value() answers a copy, so the child is copied out, filled and inserted back. A head holding
    // a non-object starts as an empty object. Writing "a.b"=1 and then "a.c"=2 gives
    // {"a":{"b":1,"c":2}}, because the second call starts from the first's child.
    QJsonObject child = object.value(head).toObject();
    setAtKeyPath(child, path.mid(dot + 1), value);
    object.insert(head, child);
}

Result<qint64> wholeNumber(const QJsonValue &json)
{
    // Booleans count as whole numbers, true as 1 and false as 0.
    if (json.isBool())
        return qint64(json.toBool() ? 1 : 0);
    if (!json.isDouble())
        return wrongType("whole number", json);
    // toInteger() is exact for every integer Qt parsed into 64 bits.
    const QVariant parsed = json.toVariant();
    // A number Qt holds as a 64-bit integer comes back as a LongLong variant and is taken exactly,
    // with no trip through double.
    if (parsed.typeId() == QMetaType::LongLong)
        return parsed.toLongLong();
    const double d = json.toDouble();
    // Only doubles reach here. 1.5 or an infinity is a wrong-type error. A whole double such as
    // 1e20, which Qt could not hold in 64 bits, is reported as beyond 64 bits.
    if (!std::isfinite(d) || std::trunc(d) != d)
        return wrongType("whole number", json);
    return makeError(WrongValueType, QStringLiteral("whole number beyond 64 bits"));
}

template <typename Int>
Result<QVariant> boundedInteger(const QJsonValue &json)
{
    const auto n = wholeNumber(json);
    if (!n)
        return n.error();
    const qint64 v = n.value();
    if constexpr (std::is_unsigned_v<Int>) {
        // The sign is tested first so that the cast to quint64 cannot wrap. For uint, -1 and
        // 4294967296 are refused, and 4294967295 passes.
        if (v < 0 || static_cast<quint64>(v) > std::numeric_limits<Int>::max())
            return makeError(WrongValueType, QStringLiteral("number out of range"));
    } else {
        if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max())
            return makeError(WrongValueType, QStringLiteral("number out of range"));
    }
    return QVariant::fromValue(static_cast<Int>(v));
}

Result<QVariant> textValue(const QJsonValue &json)
{
    if (json.isString())
        return QVariant(json.toString());
    if (!json.isDouble())
        return wrongType("text", json);
    // Booleans, lists and objects are refused; only text and numbers can fill a text property.
    const QVariant parsed = json.toVariant();
    if (parsed.typeId() == QMetaType::LongLong)
        return QVariant(QString::number(parsed.toLongLong()));
    const double d = json.toDouble();
    if (std::isfinite(d) && std::trunc(d) == d) {
        // A whole number held as a double, such as JSON 12.0 or 1e3, is written without a fraction
        // ("12", "1000") while it is within 2^53.
        if (std::fabs(d) <= kLargestExactDouble)
            return QVariant(QString::number(static_cast<qint64>(d)));
        // An identifier past 64 bits would come out as a different number: refuse it.
        return makeError(WrongValueType, QStringLiteral("whole number beyond 64 bits"));
    }
    // Fractional numbers use the shortest text that reads back as the same double, so 0.1 becomes
    // "0.1" and not a long expansion.
    return QVariant(QString::number(d, 'g', QLocale::FloatingPointShortest));
}

} // namespace

Error makeError(ErrorCode code, const QString &message)
{
    return Error{errorDomain, code, message};
}

Result<QVariant> valueForType(QMetaType type, const QJsonValue &json)
{
    // Any meta type not listed below is an UnsupportedType error naming the type, so such a
    // property needs a transformer.
    switch (type.id()) {
    case QMetaType::QString:
        return textValue(json);
    case QMetaType::Bool:
        if (json.isBool())
            return QVariant(json.toBool());
        // Any non-zero number is true: 0 gives false, and 2 or -1 give true.
        if (json.isDouble())
            return QVariant(json.toDouble() != 0.0);
        return wrongType("boolean", json);
    case QMetaType::Int:
        return boundedInteger<int>(json);
    case QMetaType::UInt:
        return boundedInteger<uint>(json);
    case QMetaType::LongLong: {
        const auto n = wholeNumber(json);
        return n ? Result<QVariant>(QVariant(n.value())) : Result<QVariant>(n.error());
    }
    case QMetaType::ULongLong: {
        const auto n = wholeNumber(json);
        if (!n)
            return n.error();
        // wholeNumber answers a qint64, so this accepts 0 through 2^63-1.
        if (n.value() < 0)
            return makeError(WrongValueType, QStringLiteral("number out of range"));
        return QVariant(static_cast<qulonglong>(n.value()));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        if (json.isDouble())
            return QVariant(json.toDouble());
        if (json.isBool())
            return QVariant(json.toBool() ? 1.0 : 0.0);
        return wrongType("number", json);
    case QMetaType::QVariantMap:
        if (!json.isObject())
            return wrongType("object", json);
        return QVariant(json.toObject().toVariantMap());
    case QMetaType::QVariantHash:
        if (!json.isObject())
            return wrongType("object", json);
        return QVariant(json.toObject().toVariantHash());
    case QMetaType::QVariantList:
        if (!json.isArray())
            return wrongType("list", json);
        return QVariant(json.toArray().toVariantList());
    case QMetaType::QStringList: {
        if (!json.isArray())
            return wrongType("list", json);
        QStringList texts;
        // One non-text element fails the whole list, and the error names that element's type:
        // ["a", 1] gives "expected text, found number".
        for (const QJsonValue &element : json.toArray()) {
            if (!element.isString())
                return wrongType("text", element);
            texts.append(element.toString());
        }
        return QVariant(texts);
    }
    case QMetaType::QJsonObject:
        if (!json.isObject())
            return wrongType("object", json);
        return QVariant(json.toObject());
    case QMetaType::QJsonArray:
        if (!json.isArray())
            return wrongType("list", json);
        return QVariant(json.toArray());
    case QMetaType::QJsonValue:
        return QVariant::fromValue(json);
    case QMetaType::QVariant:
        return json.toVariant();
    case QMetaType::QUrl: {
        if (!json.isString())
            return wrongType("text", json);
        const QUrl url(json.toString());
        // An invalid or empty URL becomes an invalid variant, which readInto treats as no value.
        // The property stays unset and no error is raised.
        return url.isValid() && !url.isEmpty() ? QVariant(url) : QVariant();
    }
    case QMetaType::QByteArray:
        if (!json.isString())
            return wrongType("text", json);
        // Stored as the text's UTF-8 bytes; jsonForValue decodes QByteArray as UTF-8 again.
        return QVariant(json.toString().toUtf8());
    default:
        return makeError(UnsupportedType, QStringLiteral("no transformer for a property of type %1")
                                              .arg(QLatin1String(type.name())));
    }
}

Result<QJsonValue> jsonForValue(const QVariant &value)
{
    if (!value.isValid())
        return QJsonValue(QJsonValue::Null);
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        // A null QString is written as JSON null, while an empty but non-null string is written as
        // "".
        return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
    }
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        // All three fit in qint64, including every uint, so one conversion serves them all.
        return QJsonValue(value.toLongLong());
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // Values above the qint64 maximum are written as a double.
        if (v > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return QJsonValue(static_cast<double>(v));
        return QJsonValue(static_cast<qint64>(v));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonValue(value.toDouble());
    case QMetaType::QVariantMap:
        return QJsonValue(QJsonObject::fromVariantMap(value.toMap()));
    case QMetaType::QVariantHash:
        return QJsonValue(QJsonObject::fromVariantHash(value.toHash()));
    case QMetaType::QVariantList:
        return QJsonValue(QJsonArray::fromVariantList(value.toList()));
    case QMetaType::QStringList:
        return QJsonValue(QJsonArray::fromStringList(value.toStringList()));
    case QMetaType::QJsonObject:
        return QJsonValue(value.toJsonObject());
    case QMetaType::QJsonArray:
        return QJsonValue(value.toJsonArray());
    case QMetaType::QJsonValue:
        return value.toJsonValue();
    case QMetaType::QUrl: {
        const QUrl url = value.toUrl();
        // An empty URL is written as null, which valueForType's caller leaves unset on reading.
        return url.isEmpty() ? QJsonValue(QJsonValue::Null)
                             : QJsonValue(url.toString(QUrl::FullyEncoded));
    }
    case QMetaType::QByteArray:
        return QJsonValue(QString::fromUtf8(value.toByteArray()));
    default:
        return makeError(UnsupportedType, QStringLiteral("no JSON form for a value of type %1")
                                              .arg(QLatin1String(value.typeName())));
    }
}

// Rebuilds the plan from scratch. The property count includes properties inherited from base
// gadgets. The transformer is asked once per property here, not once per object read.
void planReading(ModelDescription &model)
{
    model.reading.clear();
    const QMetaObject *meta = model.metaObject;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isWritable())
            continue;
        PropertyReading reading;
        reading.propertyIndex = i;
        const QString name = QString::fromLatin1(property.name());
        reading.keyPath = model.keyPaths.value(name, name);
        reading.keys = reading.keyPath.split(QLatin1Char('.'));
        if (model.transformerForKey)
            reading.transformer = model.transformerForKey(QByteArrayView(property.name()));
        model.reading.push_back(std::move(reading));
    }
}

std::optional<Error> readInto(void *gadget, const ModelDescription &model,
                              const QJsonObject &json)
{
    // Covers a description that was never planned. It is planned into a copy, and the recursion
    // runs at most once because the copy now has a plan. A model whose properties are all
    // read-only plans to nothing and reads nothing.
    if (model.reading.empty() && model.metaObject->propertyCount() > 0) {
        ModelDescription planned = model;
        planReading(planned);
        return planned.reading.empty() ? std::nullopt : readInto(gadget, planned, json);
    }
    const QMetaObject *meta = model.metaObject;
    // Properties are taken in meta-object order. On an error, those already written stay on the
    // gadget.
    for (const PropertyReading &reading : model.reading) {
        const QMetaProperty property = meta->property(reading.propertyIndex);
        const auto found = valueAtKeyPath(json, reading.keyPath, reading.keys);
        if (!found)
            return withProperty(found.error(), property.name());
        if (!found.value())
            continue; // missing: the property stays unset
        const QJsonValue &value = *found.value();

        const std::optional<JsonTransformer> &transformer = reading.transformer;
        // Starts as an invalid variant, so a JSON null with no fromJson is skipped at the validity
        // check and leaves the property unset.
        Result<QVariant> converted = QVariant();
        // A transformer that has only toJson falls through to conversion by type.
        if (transformer && transformer->fromJson)
            converted = transformer->fromJson(value.isNull() ? std::nullopt
                                                             : std::optional<QJsonValue>(value));
        else if (!value.isNull())
            converted = valueForType(property.metaType(), value);
        if (!converted)
            return withProperty(converted.error(), property.name());
        if (!converted.value().isValid())
            continue;
        // Fails when the converted variant cannot become the property's type, for example a
        // transformer answering a value of an unrelated type.
        if (!property.writeOnGadget(gadget, converted.value())) {
            return withProperty(makeError(UnsupportedType, QStringLiteral("value does not fit")),
                                property.name());
        }
    }
    return std::nullopt;
}

// Every readable property is written, including read-only ones the reading plan skips. The
// transformer hook is asked again for each property on each call.
Result<QJsonObject> write(const void *gadget, const ModelDescription &model)
{
    QJsonObject json;
    const QMetaObject *meta = model.metaObject;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isReadable())
            continue;
        const QVariant value = property.readOnGadget(gadget);
        std::optional<JsonTransformer> transformer;
        if (model.transformerForKey)
            transformer = model.transformerForKey(QByteArrayView(property.name()));
        QJsonValue out;
        if (transformer && transformer->toJson) {
            const auto converted = transformer->toJson(value);
            // A toJson that answers nothing writes null. A nested model whose own writing fails
            // therefore comes out as null, not as an error.
            out = converted ? *converted : QJsonValue(QJsonValue::Null);
        } else {
            const auto converted = jsonForValue(value);
            if (!converted)
                return withProperty(converted.error(), property.name());
            out = converted.value();
        }
        const QString name = QString::fromLatin1(property.name());
        setAtKeyPath(json, model.keyPaths.value(name, name), out);
    }
    return json;
}

} // namespace pt::JsonMapping
