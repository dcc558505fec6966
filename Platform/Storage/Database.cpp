#include "Platform/Storage/Database.h"

#include "Platform/Storage/StorageLogging.h"

#include <sqlite3.h>

namespace pt {

Database::Database(sqlite3 *handle, TransactionListener *listener)
    : m_handle(handle), m_listener(listener)
{
}

bool Database::execute(const QString &sql, const QVariantList &arguments)
{
    SqlStatement statement = prepare(sql);
    if (statement.isValid() && statement.bind(arguments) && statement.run())
        return true;
    m_lastError = statement.error();
    qCWarning(lcStorage) << "Statement failed:" << m_lastError.toString();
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
    if (!executeControl("COMMIT TRANSACTION")) {
        // SQLite may have ended the transaction itself (some I/O errors roll back); then
        // nothing was written and memory must follow.
        if (sqlite3_get_autocommit(m_handle))
            rollback();
        return false;
    }
    m_inTransaction = false;
    m_rollbackBlocks.clear();
    if (m_listener)
        m_listener->transactionCommitted();
    return true;
}

bool Database::rollback()
{
    if (!m_inTransaction)
        return false;
    // Even when ROLLBACK itself fails because SQLite already rolled back on an error, the
    // transaction is over and its writes are gone.
    const bool ok = executeControl("ROLLBACK TRANSACTION") || sqlite3_get_autocommit(m_handle);
    if (!ok)
        return false;
    m_inTransaction = false;
    if (m_listener)
        m_listener->transactionRolledBack();
    auto blocks = std::exchange(m_rollbackBlocks, {});
    for (const auto &block : blocks)
        block();
    return true;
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

qint64 Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_handle);
}

int Database::changes() const
{
    return sqlite3_changes(m_handle);
}

} // namespace pt
