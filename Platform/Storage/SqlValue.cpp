/*
 * Converts property values to and from SQLite's five stored forms, and compares stored forms.
 * fromProperty maps a QVariant to null, qint64, double, QString or QByteArray: URLs become encoded
 * text, dates become fractional seconds since the epoch, and lists and maps become compact JSON.
 * toProperty turns such a value back into a declared QMetaType. isStoredForm and equal work on
 * values that are already in stored form.
 */
#include "Platform/Storage/SqlValue.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cmath>

namespace pt::SqlValue {

namespace {

// True for every integral meta type, Bool and the char types included; fromProperty widens these
// to qint64, and toProperty rounds a stored real before converting to them.
bool isIntegerType(int id)
{
    switch (id) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isRealType(int id)
{
    return id == QMetaType::Double || id == QMetaType::Float;
}

// Compact JSON, decoded as UTF-8 so that the column holds text rather than a blob.
QVariant jsonText(const QJsonDocument &document)
{
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

QJsonDocument parseJson(const QVariant &stored)
{
    // A blob is parsed as its bytes and any other stored form through its text, so JSON saved
    // either way reads back; unparsable input gives a null document, which is neither array nor
    // object.
    const QByteArray bytes = stored.typeId() == QMetaType::QByteArray ? stored.toByteArray()
                                                                      : stored.toString().toUtf8();
    return QJsonDocument::fromJson(bytes);
}

} // namespace

QVariant fromProperty(const QVariant &value)
{
    if (!value.isValid())
        return {};
    const int id = value.typeId();
    // The common columns are their own stored form: handed on without a conversion or a copy.
    if (id == QMetaType::QString)
        return static_cast<const QString *>(value.constData())->isNull() ? QVariant() : value;
    if (id == QMetaType::LongLong || id == QMetaType::Double)
        return value;
    if (id == QMetaType::Bool)
        return qint64(value.toBool() ? 1 : 0);
    if (id == QMetaType::ULongLong || id == QMetaType::ULong)
        return qint64(value.toULongLong()); // SQLite integers are signed 64-bit
    if (isIntegerType(id))
        return value.toLongLong();
    if (isRealType(id))
        return value.toDouble();
    switch (id) {
    case QMetaType::QString: {
        const QString text = value.toString();
        return text.isNull() ? QVariant() : QVariant(text);
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return bytes.isNull() ? QVariant() : QVariant(bytes);
    }
    case QMetaType::QUrl: {
        const QUrl url = value.toUrl();
        // An empty URL becomes null; any other URL keeps its percent-encoding, so that QUrl(text)
        // in toProperty parses it back.
        return url.isEmpty() ? QVariant() : QVariant(url.toString(QUrl::FullyEncoded));
    }
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        // Milliseconds divided by 1000: for example, 1425213296789 ms is stored as 1425213296.789.
        return date.isValid() ? QVariant(double(date.toMSecsSinceEpoch()) / 1000.0) : QVariant();
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        // A QStringList goes through toList() into a JSON array of strings.
        return jsonText(QJsonDocument(QJsonArray::fromVariantList(value.toList())));
    case QMetaType::QVariantMap:
        return jsonText(QJsonDocument(QJsonObject::fromVariantMap(value.toMap())));
    default:
        break;
    }
    // Any other type with a string conversion is stored as its text; one without a string
    // conversion becomes null.
    if (value.canConvert<QString>())
        return value.toString();
    return {};
}

QVariant toProperty(const QVariant &stored, QMetaType type)
{
    const int id = type.id();
    // An invalid stored value is SQL null; each branch below gives the declared type's empty value
    // for it.
    const bool null = !stored.isValid();
    switch (id) {
    case QMetaType::QString:
        return null ? QString() : stored.toString();
    case QMetaType::QByteArray:
        if (null)
            return QByteArray();
        // Text read into a byte-array property is taken as its UTF-8 bytes.
        return stored.typeId() == QMetaType::QString ? stored.toString().toUtf8()
                                                     : stored.toByteArray();
    case QMetaType::QUrl:
        return null ? QUrl() : QUrl(stored.toString());
    case QMetaType::QDateTime: {
        bool isNumber = false;
        const double seconds = null ? 0.0 : stored.toDouble(&isNumber);
        if (!isNumber)
            return QDateTime();
        // Rounded to the nearest millisecond, so 1425213296.789 gives 1425213296789 ms even when
        // the double sits slightly off that value.
        return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QJsonDocument document = null ? QJsonDocument() : parseJson(stored);
        const QVariantList list =
            document.isArray() ? document.array().toVariantList() : QVariantList();
        // Each JSON element is turned into its text; a number 3 becomes "3".
        if (id == QMetaType::QStringList) {
            QStringList strings;
            for (const QVariant &item : list)
                strings.append(item.toString());
            return strings;
        }
        return list;
    }
    case QMetaType::QVariantMap: {
        const QJsonDocument document = null ? QJsonDocument() : parseJson(stored);
        return document.isObject() ? document.object().toVariantMap() : QVariantMap();
    }
    default:
        break;
    }
    // Null for any other type gives a default-constructed value of that type, for example 0 for
    // int.
    if (null)
        return QVariant(type);
    if (id == QMetaType::Bool)
        return stored.toLongLong() != 0 || stored.toString() == QLatin1String("true");
    QVariant converted = stored;
    // Reals are rounded before an integer conversion: 2.6 gives 3, and -2.5 gives -3, because
    // llround rounds halves away from zero.
    if (isIntegerType(id) && stored.typeId() == QMetaType::Double)
        converted = qint64(std::llround(stored.toDouble()));
    if (converted.convert(type))
        return converted;
    // A failed conversion yields the type's default value, not the stored value.
    return QVariant(type);
}

bool isStoredForm(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    case QMetaType::QString:
        // A null string is not a stored form: fromProperty turns it into null, so it would not
        // convert to itself.
        return !static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return !static_cast<const QByteArray *>(value.constData())->isNull();
    default:
        return false;
    }
}

bool equal(const QVariant &a, const QVariant &b)
{
    // Two nulls are equal, and null never equals a non-null value.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    const int ida = a.typeId();
    const int idb = b.typeId();
    const bool numberA = ida == QMetaType::LongLong || ida == QMetaType::Double;
    const bool numberB = idb == QMetaType::LongLong || idb == QMetaType::Double;
    if (numberA && numberB) {
        // Two integers compare as integers, which keeps values above 2^53 exact.
        if (ida == QMetaType::LongLong && idb == QMetaType::LongLong)
            return a.toLongLong() == b.toLongLong();
        // An integer and a real compare as doubles, so 3 equals 3.0.
        return a.toDouble() == b.toDouble();
    }
    if (ida != idb)
        return false;
    if (ida == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    // Other values of the same type compare by their text.
    return a.toString() == b.toString();
}

} // namespace pt::SqlValue
