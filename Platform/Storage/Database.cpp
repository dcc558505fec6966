#include "Platform/Storage/Database.h"

#include "Platform/Storage/DamageWatch.h"
#include "Platform/Storage/StorageLogging.h"

#include <sqlite3.h>

namespace pt {

Database::Database(sqlite3 *handle, TransactionListener *listener)
    : m_handle(handle), m_listener(listener)
{
    sqlite3_commit_hook(m_handle, &Database::refuseStrayCommit, this);
}

Database::~Database()
{
    sqlite3_commit_hook(m_handle, nullptr, nullptr);
}

int Database::refuseStrayCommit(void *database)
{
    // Inside a transaction nothing commits but our COMMIT. Anything else committing means
    // SQLite ended the transaction after an error and the statement runs in autocommit: it
    // must not store a piece of the block on its own.
    const auto *self = static_cast<const Database *>(database);
    if (self->m_refuseAllCommits)
        return 1;
    return self->m_inTransaction && !self->m_committing ? 1 : 0;
}

bool Database::transactionLost()
{
    if (!m_inTransaction)
        return false;
    if (m_transactionLost)
        return true;
    if (!sqlite3_get_autocommit(m_handle))
        return false;
    m_transactionLost = true;
    qCWarning(lcStorage) << "SQLite rolled the transaction back after an error"
                         << m_lastError.toString() << "; the rest of the block is refused";
    restoreMemory();
    return true;
}

bool Database::execute(const QString &sql, const QVariantList &arguments)
{
    if (transactionLost()) {
        m_lastError = Error{QStringLiteral("sqlite"), SQLITE_ABORT,
                            QStringLiteral("the transaction was rolled back after an error")};
        return false;
    }
    SqlStatement statement = prepare(sql);
    if (statement.isValid() && statement.bind(arguments) && statement.run())
        return true;
    m_lastError = statement.error();
    qCWarning(lcStorage) << "Statement failed:" << m_lastError.toString();
    transactionLost();
    return false;
}

bool Database::executeControl(const char *sql)
{
    char *message = nullptr;
    const int code = sqlite3_exec(m_handle, sql, nullptr, nullptr, &message);
    if (code == SQLITE_OK)
        return true;
    m_lastError = Error{QStringLiteral("sqlite"), code, QString::fromUtf8(message)};
    sqlite3_free(message);
    qCWarning(lcStorage) << sql << "failed:" << m_lastError.toString();
    DamageWatch::report(m_handle, m_lastError);
    return false;
}

bool Database::beginTransaction()
{
    if (m_inTransaction) {
        m_lastError = Error{QStringLiteral("sqlite"), SQLITE_MISUSE,
                            QStringLiteral("a transaction is already open")};
        return false;
    }
    if (!executeControl("BEGIN EXCLUSIVE TRANSACTION"))
        return false;
    m_inTransaction = true;
    return true;
}

bool Database::commit()
{
    if (!m_inTransaction)
        return false;
    if (!transactionLost()) {
        m_committing = true;
        const bool committed = executeControl("COMMIT TRANSACTION");
        m_committing = false;
        if (committed) {
            m_inTransaction = false;
            m_rollbackBlocks.clear();
            if (m_listener)
                m_listener->transactionCommitted();
            return true;
        }
        // A COMMIT that fails may leave the transaction open (the caller rolls back) or end
        // it, as some I/O errors do; then nothing was written and memory must follow.
        if (!sqlite3_get_autocommit(m_handle))
            return false;
    }
    rollback();
    return false;
}

bool Database::rollback()
{
    if (!m_inTransaction)
        return false;
    // When SQLite already ended the transaction there is nothing left to roll back there;
    // memory is put back all the same (again, for what the block changed after the loss).
    if (!sqlite3_get_autocommit(m_handle) && !executeControl("ROLLBACK TRANSACTION") &&
        !sqlite3_get_autocommit(m_handle))
        return false;
    m_inTransaction = false;
    m_transactionLost = false;
    restoreMemory();
    return true;
}

void Database::restoreMemory()
{
    if (m_listener)
        m_listener->transactionRolledBack();
    auto blocks = std::exchange(m_rollbackBlocks, {});
    for (const auto &block : blocks)
        block();
}

void Database::whenRolledBack(std::function<void()> block)
{
    if (m_inTransaction)
        m_rollbackBlocks.push_back(std::move(block));
}

int Database::userVersion()
{
    SqlStatement statement = prepare(QStringLiteral("PRAGMA user_version"));
    if (statement.step() != SqlStatement::Step::Row) {
        m_lastError = statement.error();
        return -1;
    }
    return statement.value(0).toInt();
}

bool Database::setUserVersion(int version)
{
    // PRAGMA takes no bound parameters; the version is our own integer, never outside text.
    const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(version);
    return executeControl(sql.constData());
}

std::optional<QString> Database::firstDamage()
{
    SqlStatement statement = prepare(QStringLiteral("PRAGMA quick_check(1)"));
    switch (statement.step()) {
    case SqlStatement::Step::Row: {
        QString verdict = statement.value(0).toString();
        if (verdict == QLatin1String("ok"))
            return std::nullopt;
        // One line, without SQLite's heading for the schema the problem is in.
        return verdict.remove(QLatin1String("*** in database main ***")).simplified();
    }
    case SqlStatement::Step::Done:
        return std::nullopt;
    case SqlStatement::Step::Error:
        break;
    }
    m_lastError = statement.error();
    return m_lastError.message;
}

bool Database::probeWrite()
{
    if (m_inTransaction || !executeControl("BEGIN IMMEDIATE TRANSACTION"))
        return false;
    const int version = userVersion();
    // PRAGMA takes no bound parameters; the version is the file's own integer.
    const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(version);
    const bool written = version >= 0 && executeControl(sql.constData());
    const Error cause = m_lastError;
    if (!sqlite3_get_autocommit(m_handle))
        executeControl("ROLLBACK TRANSACTION");
    m_lastError = cause;
    return written;
}

qint64 Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_handle);
}

int Database::changes() const
{
    return sqlite3_changes(m_handle);
}

} // namespace pt
