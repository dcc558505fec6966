#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace pt {

// One prepared statement (RAII). Values are always bound as parameters, never pasted into
// the SQL text. Used only on the database queue, inside a database block.
class SqlStatement
{
public:
    enum class Step { Row, Done, Error };

    SqlStatement() = default;
    SqlStatement(sqlite3 *db, const QString &sql);
    SqlStatement(SqlStatement &&other) noexcept;
    SqlStatement &operator=(SqlStatement &&other) noexcept;
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;
    ~SqlStatement();

    // False when the SQL could not be prepared; error() says why.
    bool isValid() const { return m_statement != nullptr; }
    const Error &error() const { return m_error; }

    // Binds positional values (1-based in SQL, index 0 here), one for every parameter; they
    // replace the earlier bindings.
    bool bind(const QVariantList &values);
    bool bind(const QVariant *values, qsizetype count);
    Step step();
    // Steps until done; answers whether no step failed.
    bool run();
    // Makes the statement ready for new bindings and steps.
    void reset();

    int columnCount() const;
    QString columnName(int index) const;
    QStringList columnNames() const;
    // The stored value in its SQLite form (see SqlValue); null as an invalid QVariant.
    QVariant value(int index) const;
    QVariant value(const QString &columnName) const;

private:
    void fail(int code);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    Error m_error;
    // The bytes of the bound texts and blobs, one after the other, which SQLite reads in place
    // until the next bind.
    QByteArray m_boundBytes;
};

} // namespace pt
