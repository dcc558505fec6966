#include "Platform/Storage/TaskQueue/TaskStore.h"

#include "Platform/Core/PrivateFiles.h"
#include "Platform/Storage/SqliteProcess.h"
#include "Platform/Storage/TaskQueue/TaskQueueLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <sqlite3.h>

namespace pt::detail {

namespace {

constexpr const char *kSchema = "CREATE TABLE IF NOT EXISTS task ("
                                " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                " name TEXT NOT NULL UNIQUE,"
                                " user_info TEXT NOT NULL,"
                                " available_at INTEGER NOT NULL,"
                                " created_at INTEGER NOT NULL,"
                                " retry_count INTEGER NOT NULL DEFAULT 0,"
                                " max_retries INTEGER NOT NULL,"
                                " retry_with_backoff INTEGER NOT NULL);"
                                "CREATE INDEX IF NOT EXISTS task_available_at"
                                " ON task (available_at, id);";

constexpr const char *kTaskColumns = "SELECT id, name, user_info, available_at, created_at,"
                                     " retry_count, max_retries, retry_with_backoff FROM task ";

// Finalises a prepared statement however the function leaves.
struct Statement
{
    sqlite3_stmt *stmt = nullptr;
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    explicit operator bool() const { return stmt != nullptr; }
};

void bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

Task readTask(sqlite3_stmt *stmt)
{
    Task task;
    task.id = sqlite3_column_int64(stmt, 0);
    task.name = columnText(stmt, 1);
    task.userInfo = QJsonDocument::fromJson(columnText(stmt, 2).toUtf8()).object().toVariantMap();
    task.availableAt = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(stmt, 3), Qt::UTC);
    task.createdAt = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(stmt, 4), Qt::UTC);
    task.retryCount = sqlite3_column_int(stmt, 5);
    task.maxRetries = quint8(sqlite3_column_int(stmt, 6));
    task.retryWithBackoff = sqlite3_column_int(stmt, 7) != 0;
    return task;
}

} // namespace

TaskStore::TaskStore(const QString &path)
{
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW;
    // Owner-only before SQLite opens it: its journal files take the queue file's mode. A link
    // or another user's file in its place is refused, never written through.
    if (const auto refused = PrivateFiles::prepareFile(path)) {
        m_openError = Error{QStringLiteral("sqlite"), SQLITE_CANTOPEN, refused->message};
        qCWarning(lcTaskQueue) << "Cannot open task queue" << path << m_openError->toString();
        return;
    }
    configureSqliteProcess();
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        m_openError = Error{QStringLiteral("sqlite"), rc,
                            QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc))};
        sqlite3_close(m_db);
        m_db = nullptr;
        qCWarning(lcTaskQueue) << "Cannot open task queue" << path << m_openError->toString();
        return;
    }
    // Another connection may hold the file briefly (a queue reopened while the old one
    // still reports its running task).
    sqlite3_busy_timeout(m_db, 5000);
    // A commit appends to the write-ahead log and syncs the disk only when the log is folded
    // back into the file: a queue that records a result per task would otherwise sync the disk
    // several times a second while a sync runs, and the member's database, whose saves the
    // screens wait for, would wait behind those syncs. A crash of the application loses nothing
    // committed; a power cut may undo the last commits (a task queued just then is queued
    // again by the next sync, one finished just then runs once more). A file that cannot keep
    // the log (no shared memory where it lives) keeps its rollback journal.
    sqlite3_exec(m_db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    if (!exec(kSchema)) {
        m_openError = Error{QStringLiteral("sqlite"), sqlite3_errcode(m_db),
                            QString::fromUtf8(sqlite3_errmsg(m_db))};
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

TaskStore::~TaskStore()
{
    sqlite3_close(m_db);
}

bool TaskStore::exec(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    logError("schema");
    return false;
}

void TaskStore::logError(const char *what)
{
    qCWarning(lcTaskQueue) << "Task store" << what << "failed:" << sqlite3_errmsg(m_db);
}

QList<EnqueueResult> TaskStore::insertAll(const QList<NewTask> &tasks)
{
    std::lock_guard lock(m_mutex);
    QList<EnqueueResult> results(tasks.size(), EnqueueResult::Failed);
    if (!m_db || tasks.isEmpty())
        return results;
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        logError("begin");
        return results;
    }
    Statement st(m_db, "INSERT OR IGNORE INTO task (name, user_info, available_at, created_at,"
                       " retry_count, max_retries, retry_with_backoff)"
                       " VALUES (?1, ?2, ?3, ?4, 0, ?5, ?6)");
    if (!st)
        logError("insert");
    for (qsizetype i = 0; st && i < tasks.size(); ++i)
        results[i] = insertLocked(st.stmt, tasks[i]);
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        logError("commit");
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        results.fill(EnqueueResult::Failed);
    }
    return results;
}

EnqueueResult TaskStore::insertLocked(sqlite3_stmt *insert, const NewTask &task)
{
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    const QByteArray json =
        QJsonDocument(QJsonObject::fromVariantMap(task.userInfo)).toJson(QJsonDocument::Compact);
    bindText(insert, 1, task.name);
    sqlite3_bind_text(insert, 2, json.constData(), int(json.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 3, task.availableAtMs);
    sqlite3_bind_int64(insert, 4, task.createdAtMs);
    sqlite3_bind_int(insert, 5, task.maxRetries);
    sqlite3_bind_int(insert, 6, task.retryWithBackoff ? 1 : 0);
    if (sqlite3_step(insert) != SQLITE_DONE) {
        logError("insert");
        return EnqueueResult::Failed;
    }
    // The unique name turns a second enqueue of a queued name into a no-op.
    return sqlite3_changes(m_db) == 1 ? EnqueueResult::Added : EnqueueResult::AlreadyQueued;
}

int TaskStore::count()
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return 0;
    Statement st(m_db, "SELECT COUNT(*) FROM task");
    if (!st || sqlite3_step(st.stmt) != SQLITE_ROW)
        return 0;
    return sqlite3_column_int(st.stmt, 0);
}

QStringList TaskStore::names()
{
    std::lock_guard lock(m_mutex);
    QStringList names;
    if (!m_db)
        return names;
    Statement st(m_db, "SELECT name FROM task");
    if (!st) {
        logError("select");
        return names;
    }
    while (sqlite3_step(st.stmt) == SQLITE_ROW)
        names.append(columnText(st.stmt, 0));
    return names;
}

std::optional<Task> TaskStore::selectOne(const char *sql,
                                         const std::function<void(sqlite3_stmt *)> &bind,
                                         const std::function<bool(Task &)> &take)
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return std::nullopt;
    Statement st(m_db, (QByteArray(kTaskColumns) + sql).constData());
    if (!st) {
        logError("select");
        return std::nullopt;
    }
    bind(st.stmt);
    int rc;
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
        Task task = readTask(st.stmt);
        if (!take || take(task))
            return task;
    }
    if (rc != SQLITE_DONE)
        logError("select");
    return std::nullopt;
}

std::optional<Task> TaskStore::find(const QString &name)
{
    return selectOne("WHERE name = ?1", [&name](sqlite3_stmt *stmt) { bindText(stmt, 1, name); });
}

std::optional<Task> TaskStore::nextDue(qint64 nowMs, const std::function<bool(Task &)> &take)
{
    return selectOne(
        "WHERE available_at <= ?1 ORDER BY available_at, id",
        [nowMs](sqlite3_stmt *stmt) { sqlite3_bind_int64(stmt, 1, nowMs); }, take);
}

bool TaskStore::remove(qint64 id)
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return false;
    Statement st(m_db, "DELETE FROM task WHERE id = ?1");
    if (!st)
        return false;
    sqlite3_bind_int64(st.stmt, 1, id);
    if (sqlite3_step(st.stmt) == SQLITE_DONE)
        return true;
    logError("delete");
    return false;
}

bool TaskStore::reschedule(qint64 id, int retryCount, qint64 availableAtMs)
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return false;
    Statement st(m_db, "UPDATE task SET retry_count = ?2, available_at = ?3 WHERE id = ?1");
    if (!st)
        return false;
    sqlite3_bind_int64(st.stmt, 1, id);
    sqlite3_bind_int(st.stmt, 2, retryCount);
    sqlite3_bind_int64(st.stmt, 3, availableAtMs);
    if (sqlite3_step(st.stmt) == SQLITE_DONE)
        return true;
    logError("update");
    return false;
}

} // namespace pt::detail
