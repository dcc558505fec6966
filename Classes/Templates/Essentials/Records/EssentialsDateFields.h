#pragma once

#include <QStringList>

// The dates of the class records kept as ISO-8601 text, so that SQL orders them by time.
inline QStringList essentialsClassDateFields()
{
    return {QStringLiteral("releaseDate"), QStringLiteral("createdAt"), QStringLiteral("updatedAt"),
            QStringLiteral("serverCreatedAt"), QStringLiteral("serverUpdatedAt")};
}
