#pragma once

#include <QMetaType>
#include <QVariant>

// Values as SQLite stores them: null (an invalid QVariant), integer (qint64), real (double),
// text (QString) and blob (QByteArray). The record layer converts property values to and
// from these forms; everything that reaches a statement is one of them.
namespace pt::SqlValue {

// The layer's own conversion of a property value: text, data, numbers and booleans as they
// are, a URL as its encoded text, a date as seconds since 1970 (floating point), lists and
// maps as JSON text. Empty strings, URLs and dates that hold nothing become null.
QVariant fromProperty(const QVariant &value);

// Reads a stored value back as the property's declared type. Null gives the type's empty
// value; JSON text that does not hold the expected kind gives an empty list or map.
QVariant toProperty(const QVariant &stored, QMetaType type);

// Whether the value is already one of the stored forms (and would convert to itself).
bool isStoredForm(const QVariant &value);

// Equality of two stored forms; integers and reals compare by value.
bool equal(const QVariant &a, const QVariant &b);

} // namespace pt::SqlValue
