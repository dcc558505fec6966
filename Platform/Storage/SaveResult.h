#pragma once

#include <QString>

namespace pt {

// The outcome of saving or deleting a record.
enum class SaveResult {
    Failed,    // SQLite refused the statement, the store is closed, or the key is empty
    Refused,   // the record's insert or update hook answered no
    Succeeded, // the row was written
    NoChanges, // nothing differed from the last stored values (or there was nothing to delete)
};

inline QString saveResultName(SaveResult result)
{
    switch (result) {
    case SaveResult::Failed:
        return QStringLiteral("Failed");
    case SaveResult::Refused:
        return QStringLiteral("Refused");
    case SaveResult::Succeeded:
        return QStringLiteral("Succeeded");
    case SaveResult::NoChanges:
        return QStringLiteral("NoChanges");
    }
    return {};
}

} // namespace pt
