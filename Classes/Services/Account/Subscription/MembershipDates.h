#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The membership records store their dates as the content records do (ISO-8601 text in UTC,
// to the second) without deriving from that base: they keep their own columns and stamps.
namespace MembershipDates {

// The stored form of a property: date text for a listed date property, otherwise nothing
// (the caller falls back to the record layer's own conversion).
std::optional<QVariant> storedValue(const QStringList &dateProperties, const QString &property,
                                    const QVariant &value);
std::optional<QVariant> propertyValue(const QStringList &dateProperties, const QString &property,
                                      const QVariant &stored);

// Now, to the whole second, so that memory matches the stored text.
QDateTime now();

} // namespace MembershipDates
