/*
 * Wraps one SQLite prepared statement. The constructor compiles the SQL, `bind` replaces every
 * parameter from an array of variants, and `step` or `run` execute it. `value` then reads result
 * columns back as variants. Each SQLite failure goes through `fail`, which records an `Error` and
 * passes it to `DamageWatch`. Calls must go bind, then step. Bound texts and blobs point into
 * `m_boundBytes`, so they stay readable only until the next `bind`.
 */
#include "Platform/Storage/SqlStatement.h"

#include "Platform/Storage/DamageWatch.h"

#include <QStringEncoder>
#include <QVarLengthArray>
#include <cstring>
#include <sqlite3.h>
#include <utility>

namespace pt {

SqlStatement::SqlStatement(sqlite3 *db, const QString &sql) : m_db(db)
{
    // Without a connection the statement stays unprepared with a misuse error, so `isValid` is
    // false and `bind` and `step` fail without calling into SQLite.
    if (!db) {
        m_error = Error{QStringLiteral("sqlite"), SQLITE_MISUSE, QStringLiteral("database closed")};
        return;
    }
    const QByteArray text = sql.toUtf8();
    // The byte count is passed so SQLite need not scan for a terminator; with a null tail pointer,
    // any SQL after the first statement is ignored.
    const int code =
        sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_statement, nullptr);
    if (code != SQLITE_OK) {
        fail(code);
        // Finalizing a null handle is a no-op, so this is harmless whether or not preparation left
        // a handle behind.
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqlStatement::SqlStatement(SqlStatement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)),
      m_statement(std::exchange(other.m_statement, nullptr)), m_error(std::move(other.m_error)),
      m_boundBytes(std::move(other.m_boundBytes))
{
}

SqlStatement &SqlStatement::operator=(SqlStatement &&other) noexcept
{
    // The statement held now is finalized before taking the other's; the other is left with a null
    // handle, so its destructor finalizes nothing.
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_db = std::exchange(other.m_db, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_error = std::move(other.m_error);
        m_boundBytes = std::move(other.m_boundBytes);
    }
    return *this;
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_statement);
}

void SqlStatement::fail(int code)
{
    // The connection's message describes its latest failure, so it is preferred; without a
    // connection only the code's generic text is available.
    m_error = Error{QStringLiteral("sqlite"), code,
                    QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code))};
    DamageWatch::report(m_db, m_error);
}

bool SqlStatement::bind(const QVariantList &values)
{
    return bind(values.constData(), values.size());
}

namespace {

// How a value is bound.
enum class BoundAs { Null, Integer, Real, Blob, String, OtherText };

BoundAs boundAs(const QVariant &value)
{
    // An invalid variant and one of unknown type both bind as SQL NULL.
    switch (value.isValid() ? value.typeId() : QMetaType::UnknownType) {
    case QMetaType::UnknownType:
        return BoundAs::Null;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return BoundAs::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return BoundAs::Real;
    case QMetaType::QByteArray:
        return BoundAs::Blob;
    case QMetaType::QString:
        return BoundAs::String;
    default:
        return BoundAs::OtherText; // a URL, say: bound as its text
    }
}

} // namespace

bool SqlStatement::bind(const QVariant *values, qsizetype count)
{
    if (!m_statement)
        return false;
    // Resetting lets a statement that was stepped earlier take new values; old bindings survive a
    // reset but are all replaced below.
    sqlite3_reset(m_statement);
    // Counts must match exactly: three values for `VALUES (?, ?)` fail with SQLITE_RANGE before
    // anything is bound, and this error is recorded without going through `fail`.
    if (count != sqlite3_bind_parameter_count(m_statement)) {
        m_error = Error{QStringLiteral("sqlite"), SQLITE_RANGE,
                        QStringLiteral("expected %1 arguments, got %2")
                            .arg(sqlite3_bind_parameter_count(m_statement))
                            .arg(count)};
        return false;
    }
    // Texts other than strings (URLs, say) are converted once, here; strings are read in place.
    QStringList converted;
    QVarLengthArray<BoundAs, 32> kinds(count);
    qsizetype room = 0;
    // The first pass only measures. A UTF-16 code unit needs at most 3 UTF-8 bytes, so "héllo" (5
    // units) reserves 15 bytes and uses 6.
    for (qsizetype i = 0; i < count; ++i) {
        const QVariant &value = values[i];
        switch (kinds[i] = boundAs(value)) {
        case BoundAs::Blob:
            room += static_cast<const QByteArray *>(value.constData())->size();
            break;
        case BoundAs::String:
            room += static_cast<const QString *>(value.constData())->size() * 3;
            break;
        case BoundAs::OtherText:
            // Converted texts are kept in parameter order, so the second pass takes them back one
            // by one through `nextConverted`.
            room += converted.emplace_back(value.toString()).size() * 3;
            break;
        default:
            break;
        }
    }
    // Every text and blob goes into one buffer, which SQLite reads in place until the next
    // bind: one allocation per statement at most, none once the buffer has grown. Every
    // parameter is bound anew below, so the bytes of the last binding may go only now.
    m_boundBytes.resize(room);
    char *out = m_boundBytes.data();
    // A stateless encoder carries nothing from one text to the next, so each parameter's bytes
    // stand on their own.
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    qsizetype nextConverted = 0;
    for (int i = 0; i < count; ++i) {
        const QVariant &value = values[i];
        const int index = i + 1;
        int code = SQLITE_OK;
        switch (kinds[i]) {
        case BoundAs::Null:
            code = sqlite3_bind_null(m_statement, index);
            break;
        case BoundAs::Integer:
            code = sqlite3_bind_int64(m_statement, index, value.toLongLong());
            break;
        case BoundAs::Real:
            code = sqlite3_bind_double(m_statement, index, value.toDouble());
            break;
        case BoundAs::Blob: {
            const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
            std::memcpy(out, bytes.constData(), size_t(bytes.size()));
            // SQLITE_STATIC makes SQLite read these bytes in place without copying, which is why
            // the buffer must not change until the next bind.
            code = sqlite3_bind_blob64(m_statement, index, out, sqlite3_uint64(bytes.size()),
                                       SQLITE_STATIC);
            out += bytes.size();
            break;
        }
        case BoundAs::String:
        case BoundAs::OtherText: {
            const QString &text = kinds[i] == BoundAs::String
                                      ? *static_cast<const QString *>(value.constData())
                                      : converted.at(nextConverted++);
            // `appendToBuffer` writes at `out` and returns the end of what it wrote, so the next
            // text or blob follows it directly.
            char *end = utf8.appendToBuffer(out, text);
            code = sqlite3_bind_text64(m_statement, index, out, sqlite3_uint64(end - out),
                                       SQLITE_STATIC, SQLITE_UTF8);
            out = end;
            break;
        }
        }
        if (code != SQLITE_OK) {
            fail(code);
            sqlite3_clear_bindings(m_statement); // none may point at the bytes let go above
            return false;
        }
    }
    return true;
}

SqlStatement::Step SqlStatement::step()
{
    if (!m_statement)
        return Step::Error;
    const int code = sqlite3_step(m_statement);
    // Only SQLITE_ROW and SQLITE_DONE are normal outcomes; any other code, such as a busy or
    // constraint error, is recorded.
    if (code == SQLITE_ROW)
        return Step::Row;
    if (code == SQLITE_DONE)
        return Step::Done;
    fail(code);
    // Keeps the statement reusable and the error message that explains the failure.
    sqlite3_reset(m_statement);
    return Step::Error;
}

bool SqlStatement::run()
{
    // Result rows are stepped over and dropped; the first failing step ends the loop, and `step`
    // has already reset the statement by then.
    for (;;) {
        switch (step()) {
        case Step::Row:
            continue;
        case Step::Done:
            return true;
        case Step::Error:
            return false;
        }
    }
}

void SqlStatement::reset()
{
    if (m_statement)
        sqlite3_reset(m_statement);
}

int SqlStatement::columnCount() const
{
    return m_statement ? sqlite3_column_count(m_statement) : 0;
}

QString SqlStatement::columnName(int index) const
{
    return m_statement ? QString::fromUtf8(sqlite3_column_name(m_statement, index)) : QString();
}

QStringList SqlStatement::columnNames() const
{
    QStringList names;
    for (int i = 0; i < columnCount(); ++i)
        names.append(columnName(i));
    return names;
}

QVariant SqlStatement::value(int index) const
{
    // An index outside the current columns gives an invalid variant, the same answer as a NULL
    // value.
    if (!m_statement || index < 0 || index >= columnCount())
        return {};
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_INTEGER:
        // Every integer comes back as a qint64, whatever type was bound.
        return qint64(sqlite3_column_int64(m_statement, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, index);
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
        // The byte count is read after the text, as SQLite requires, and passing it keeps embedded
        // NUL characters.
        return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, index));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, index));
        return QByteArray(data, sqlite3_column_bytes(m_statement, index));
    }
    default:
        return {};
    }
}

QVariant SqlStatement::value(const QString &columnName) const
{
    // The scan is linear and stops at the first column with this name; no match gives an invalid
    // variant, which cannot be told apart from NULL.
    for (int i = 0; i < columnCount(); ++i) {
        if (this->columnName(i) == columnName)
            return value(i);
    }
    return {};
}

} // namespace pt
