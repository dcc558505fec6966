#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Storage/SqlStatement.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

struct sqlite3;

namespace pt {

// Told when a transaction on the connection ends; the record layer keeps memory in step.
class TransactionListener
{
public:
    virtual ~TransactionListener() = default;
    virtual void transactionCommitted() = 0;
    virtual void transactionRolledBack() = 0;
};

// The record layer's one connection, handed to database blocks (RecordStore::inDatabase) and
// to the schema builder. Use it only inside the block, on the database queue.
//
// Begin, commit and roll back through the methods here (not with SQL text) so that the layer
// can undo in memory what a rolled-back transaction wrote and drop its change notices.
class Database
{
public:
    Database(sqlite3 *handle, TransactionListener *listener);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    sqlite3 *handle() const { return m_handle; }

    SqlStatement prepare(const QString &sql) const { return SqlStatement(m_handle, sql); }
    // Prepares, binds and runs one statement; on failure lastError() says why.
    bool execute(const QString &sql, const QVariantList &arguments = {});
    const Error &lastError() const { return m_lastError; }
    void setLastError(Error error) { m_lastError = std::move(error); }

    // An exclusive transaction. Transactions do not nest: begin fails while one is open.
    bool beginTransaction();
    // Fails (and rolls back) when SQLite ended the transaction on its own; see transactionLost.
    bool commit();
    // Rolls back; the layer restores the instances the transaction touched (their stored
    // values and memory-only children, also after saves that failed), forgets those inserted
    // inside and drops the transaction's change notices.
    bool rollback();
    // True from begin until commit or rollback, also after SQLite ended the transaction.
    bool inTransaction() const { return m_inTransaction; }
    // Whether SQLite has ended the open transaction by itself: after some errors (a full disk,
    // an I/O error, no memory) it rolls back the whole transaction, not just the statement,
    // and returns to autocommit. Memory is then put back at once, and every later write of
    // the block fails, so that nothing of a half-done block commits on its own; the block's
    // commit fails and its rollback only ends it.
    bool transactionLost();
    // Runs block if the current transaction is rolled back (on the database queue); dropped
    // when it commits. Caches filled inside a transaction use it to forget their entries.
    void whenRolledBack(std::function<void()> block);

    // PRAGMA user_version.
    int userVersion();
    bool setUserVersion(int version);

    // Reads every page once (PRAGMA quick_check): nothing when the file is sound, else the
    // first problem found. Damaged pages behind an intact header read fine until a query
    // reaches them.
    std::optional<QString> firstDamage();
    // Whether a write can be journalled: rewrites the user version unchanged and rolls it
    // back, so the file stays as it was. On failure lastError() says why. Outside
    // transactions only.
    bool probeWrite();

    // From now on nothing commits, in a transaction or outside one: SQLite rolls each back
    // instead, and memory follows as after any rollback. For a file found damaged, which must
    // stay as it was found. On the database queue.
    void refuseCommits() { m_refuseAllCommits = true; }

    qint64 lastInsertRowId() const;
    int changes() const;

private:
    bool executeControl(const char *sql);
    // The memory side of a rollback: instances, change notices, caches filled inside.
    void restoreMemory();
    // SQLite's commit hook: refuses a statement that would commit on its own while the block
    // still counts on its transaction.
    static int refuseStrayCommit(void *database);

    sqlite3 *m_handle;
    TransactionListener *m_listener;
    bool m_inTransaction = false;
    bool m_transactionLost = false;
    bool m_committing = false; // our own COMMIT is running
    bool m_refuseAllCommits = false;
    std::vector<std::function<void()>> m_rollbackBlocks;
    Error m_lastError;
};

} // namespace pt
