#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Storage/TaskQueue/Task.h"

#include <QList>
#include <functional>
#include <mutex>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace pt::detail {

// The tasks of one queue in their own SQLite file, with a write-ahead log (see the constructor).
// Times are milliseconds since the epoch (UTC). Every statement binds its values; every call is
// serialised by the store's lock.
class TaskStore
{
public:
    explicit TaskStore(const QString &path);
    ~TaskStore();
    TaskStore(const TaskStore &) = delete;
    TaskStore &operator=(const TaskStore &) = delete;

    const std::optional<Error> &openError() const { return m_openError; }

    struct NewTask
    {
        QString name;
        QVariantMap userInfo;
        qint64 availableAtMs = 0;
        qint64 createdAtMs = 0;
        quint8 maxRetries = 0;
        bool retryWithBackoff = true;
    };
    // Each task's result, in one transaction: one write to the disk however many there are.
    // All fail when the transaction cannot be committed.
    QList<EnqueueResult> insertAll(const QList<NewTask> &tasks);
    int count();
    // The name of every task in the file.
    QStringList names();
    std::optional<Task> find(const QString &name);
    // The due task with the earliest available date (ties: the earliest queued) that `take`
    // accepts; `take` may adjust the task it is shown.
    std::optional<Task> nextDue(qint64 nowMs, const std::function<bool(Task &)> &take);
    bool remove(qint64 id);
    bool reschedule(qint64 id, int retryCount, qint64 availableAtMs);

private:
    bool exec(const char *sql);
    // Runs the prepared insert for the task; the caller holds the lock.
    EnqueueResult insertLocked(sqlite3_stmt *insert, const NewTask &task);
    // The first row that `take` accepts (every row when it is empty).
    std::optional<Task> selectOne(const char *sql, const std::function<void(sqlite3_stmt *)> &bind,
                                  const std::function<bool(Task &)> &take = {});
    void logError(const char *what);

    std::mutex m_mutex; // guards m_db and every statement run on it; any thread
    sqlite3 *m_db = nullptr;
    std::optional<Error> m_openError;
};

} // namespace pt::detail
