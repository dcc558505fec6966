#pragma once

#include <QStringList>

// The dates of the class records kept as ISO-8601 text, so that SQL orders them by time.
// Built once and shared: every record sets its list up, and a sync makes thousands of records.
inline QStringList essentialsClassDateFields()
{
    static const QStringList fields{QStringLiteral("releaseDate"), QStringLiteral("createdAt"),
                                    QStringLiteral("updatedAt"), QStringLiteral("serverCreatedAt"),
                                    QStringLiteral("serverUpdatedAt")};
    return fields;
}
