#pragma once

#include <vector>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Storage/Record.h"

#include <QList>
#include <QString>
#include <memory>

namespace pt {

inline const QString RecordInsertNotification = QStringLiteral("RecordInsertNotification");
inline const QString RecordUpdateNotification = QStringLiteral("RecordUpdateNotification");
inline const QString RecordDeleteNotification = QStringLiteral("RecordDeleteNotification");
inline const QString RecordAnyChangeNotification = QStringLiteral("RecordAnyChangeNotification");
// userInfo key of the affected records (a pt::RecordList, each record once).
inline const QString RecordInstanceSetKey = QStringLiteral("RecordInstanceSetKey");

enum class RecordChange { Insert, Update, Delete };

// Change notices of the record layer. The object of every notice is the record class's name
// (a QString); notices are always posted on the main thread, handed over asynchronously so
// that no worker ever waits for the main thread.
//
// Batches are process-wide and nestable: while one is open, changes from any thread are
// collected per record class and posted when the outermost batch ends: for each class in the
// order it first changed, the insert, update and delete notices that have records, then
// the any-change notice with all of them.
namespace RecordNotices {

void beginBatch();
void endBatch();
bool isBatching();

// Called by the layer once a change is final (committed, or outside any transaction).
void publish(const QString &recordClassName, RecordChange change, const RecordPtr &record);

struct Change
{
    QString recordClassName;
    RecordChange change;
    RecordPtr record;
};
// The changes of a committed transaction, in order: as publish() of each, collected under one
// lock when a batch is open.
void publishAll(const std::vector<Change> &changes);

// The records of a notice.
RecordList instances(const Notification &notification);

template <typename T> QList<std::shared_ptr<T>> instancesOf(const Notification &notification)
{
    QList<std::shared_ptr<T>> typed;
    for (const RecordPtr &record : instances(notification)) {
        if (auto cast = std::dynamic_pointer_cast<T>(record))
            typed.append(std::move(cast));
    }
    return typed;
}

} // namespace RecordNotices

// Opens a notice batch for its lifetime.
class RecordNotificationBatch
{
public:
    RecordNotificationBatch() { RecordNotices::beginBatch(); }
    ~RecordNotificationBatch() { RecordNotices::endBatch(); }
    RecordNotificationBatch(const RecordNotificationBatch &) = delete;
    RecordNotificationBatch &operator=(const RecordNotificationBatch &) = delete;
};

} // namespace pt
