#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace demo {

// The fixtures write the server's own address as this placeholder.
inline const QString kBase = QStringLiteral("{{base}}");

inline void collectAddresses(const QJsonValue &value, QSet<QString> &paths)
{
    if (value.isString() && value.toString().startsWith(kBase)) {
        paths.insert(value.toString().mid(kBase.size()));
    } else if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            collectAddresses(element, paths);
    } else if (value.isObject()) {
        for (const QJsonValue &element : value.toObject())
            collectAddresses(element, paths);
    }
}

// The paths below the server of every address the documents name, sorted.
inline QStringList addressesIn(const QList<QJsonValue> &documents)
{
    QSet<QString> paths;
    for (const QJsonValue &document : documents)
        collectAddresses(document, paths);
    QStringList sorted = paths.values();
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace demo
