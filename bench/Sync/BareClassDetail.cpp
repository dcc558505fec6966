/*
 * Stores one class detail from the server's JSON into SQLite, writing the rows the sync engine
 * writes, as a bare baseline for it. BareClassDetailStore opens the file and lays down the
 * application's schema. Its first insert prepares a set of Insert wrappers, one per statement.
 * Each insert then runs in one exclusive transaction: for each routine its guide, the exercises'
 * columns, the exercises and the routine; then the deletes of rows the detail no longer lists;
 * then the class guide and the class row. The transaction commits only if every step succeeded.
 */
#include "bench/Sync/BareClassDetail.h"

#include "Platform/Core/Iso8601.h"
#include "bench/Sync/ApplicationSchema.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <sqlite3.h>

namespace pt::bench {

namespace {

// One prepared statement (an insert, or a delete of orphans), finalized with the object.
class Insert
{
public:
    // If preparing fails the statement stays null, and run() then answers false without stepping,
    // so bad SQL shows up as a failed row.
    Insert(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
    ~Insert() { sqlite3_finalize(m_statement); }
    Insert(const Insert &) = delete;
    Insert &operator=(const Insert &) = delete;

    Insert &text(const QByteArray &value)
    {
        // Parameters are numbered from 1 in call order, so chained calls must follow the
        // placeholders of the SQL. SQLITE_TRANSIENT makes SQLite copy the bytes, since the array
        // may be a temporary that is gone before the step.
        sqlite3_bind_text(m_statement, ++m_index, value.constData(), int(value.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    // Text from the JSON, or NULL when the key is absent (as the engine stores a missing value).
    Insert &text(const QJsonValue &value)
    {
        if (value.isString())
            return text(value.toString().toUtf8());
        sqlite3_bind_null(m_statement, ++m_index);
        return *this;
    }
    Insert &integer(qint64 value)
    {
        sqlite3_bind_int64(m_statement, ++m_index, value);
        return *this;
    }
    bool run()
    {
        // Rewinds the parameter count for the next row. Bindings survive the reset, but every row
        // binds all of its parameters again.
        m_index = 0;
        // Only SQLITE_DONE counts as success; a constraint error or any other result makes a
        // failed row.
        const bool done = m_statement && sqlite3_step(m_statement) == SQLITE_DONE;
        sqlite3_reset(m_statement);
        return done;
    }

private:
    sqlite3_stmt *m_statement = nullptr;
    int m_index = 0;
};

QByteArray idText(const QJsonValue &value)
{
    // An id that is absent or not a number gives 0, so the text is "0"; 42 gives "42".
    return QByteArray::number(value.toInteger());
}

// A JSON array of identifiers (digits, underscores and letters: nothing to escape).
class IdList
{
public:
    void append(const QByteArray &identifier)
    {
        // m_json starts as "[", so a size above 1 means an element is already there and a comma
        // goes first: appending 7 then 8 gives ["7","8".
        m_json += m_json.size() > 1 ? ",\"" : "\"";
        m_json += identifier;
        m_json += '"';
    }
    // Closes the array without ending the list. With nothing appended it gives [], for which
    // json_each yields no rows.
    QByteArray json() const { return m_json + ']'; }

private:
    QByteArray m_json = "[";
};

} // namespace

struct BareClassDetailStore::Statements
{
    explicit Statements(sqlite3 *db)
        : classRow(db, "INSERT INTO EssentialsClass (identifier, complete, title, status, "
                       "releaseDate, programIdentifier, playlistIdentifier, playlistMode, "
                       "totalTimeSeconds, artworkURL, createdAt, updatedAt, serverCreatedAt, "
                       "serverUpdatedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          routine(db, "INSERT INTO EssentialsRoutine (identifier, classIdentifier, position, "
                      "title, longDescription, shortDescription, totalTimeSeconds, videoURL, "
                      "createdAt, updatedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          guide(db, "INSERT INTO EssentialsGuide (identifier, title, body, artworkURL, videoURL, "
                    "createdAt, updatedAt) VALUES (?, ?, ?, ?, ?, ?, ?)"),
          exercise(db, "INSERT INTO EssentialsExercise (identifier, classIdentifier, "
                       "routineIdentifier, position, shade, divider, createdAt, updatedAt) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
          column(db, "INSERT INTO EssentialsExerciseColumn (identifier, exerciseIdentifier, "
                     "position, value, createdAt, updatedAt) VALUES (?, ?, ?, ?, ?, ?)"),
          orphanRoutines(db, "DELETE FROM EssentialsRoutine WHERE classIdentifier = ? AND "
                             "identifier NOT IN (SELECT value FROM json_each(?))"),
          orphanExercises(db, "DELETE FROM EssentialsExercise WHERE routineIdentifier IN "
                              "(SELECT value FROM json_each(?)) AND identifier NOT IN "
                              "(SELECT value FROM json_each(?))"),
          orphanColumns(db, "DELETE FROM EssentialsExerciseColumn WHERE exerciseIdentifier IN "
                            "(SELECT value FROM json_each(?)) AND identifier NOT IN "
                            "(SELECT value FROM json_each(?))")
    {
    }
    Insert classRow;
    Insert routine;
    Insert guide;
    Insert exercise;
    Insert column;
    // What the server no longer lists goes, one statement per table, as the engine does.
    Insert orphanRoutines;
    // Only exercises under the routines listed now are checked, and only columns under the
    // exercises listed now.
    Insert orphanExercises;
    Insert orphanColumns;
};

BareClassDetailStore::BareClassDetailStore(const QByteArray &path)
{
    if (sqlite3_open(path.constData(), &m_db) != SQLITE_OK) {
        // sqlite3_open can return a handle even when it fails, and that handle must still be
        // closed. m_db then stays null, which isOpen() and insert() check.
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    createApplicationSchema(m_db);
}

BareClassDetailStore::~BareClassDetailStore()
{
    // The statements are finalized first, because sqlite3_close refuses a connection that still
    // has unfinalized statements.
    m_statements.reset();
    sqlite3_close(m_db);
}

bool BareClassDetailStore::insert(const QJsonObject &detail, int *rows)
{
    // EXCLUSIVE takes the write lock at once, so no other connection writes between the inserts
    // and the deletes.
    if (!m_db ||
        sqlite3_exec(m_db, "BEGIN EXCLUSIVE TRANSACTION", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    // Prepared by the first insert into this store, as the engine prepares its own statements
    // in its first save into a new store.
    if (!m_statements)
        m_statements = std::make_unique<Statements>(m_db);
    // One timestamp serves as createdAt and updatedAt for every row of this detail.
    const QByteArray now = Iso8601::format(QDateTime::currentDateTimeUtc()).toUtf8();
    Statements &s = *m_statements;
    int written = 0;
    bool ok = true;
    // A guide the detail carries (none is fine), under the identifier the engine gives it.
    const auto insertGuide = [&](const QByteArray &identifier, const QJsonValue &guide) {
        if (!guide.isObject())
            return true;
        const QJsonObject g = guide.toObject();
        const bool inserted = s.guide.text(identifier)
                                  .text(g.value("name"))
                                  .text(g.value("description"))
                                  .text(g.value("artwork_url"))
                                  .text(g.value("video_url"))
                                  .text(now)
                                  .text(now)
                                  .run();
        // A bool adds as 0 or 1, so written counts only rows whose step finished.
        written += inserted;
        return inserted;
    };
    const QByteArray classId = idText(detail.value("id"));
    IdList routineIds;
    IdList exerciseIds;
    IdList columnIds;
    const QJsonArray routines = detail.value("routines").toArray();
    // ok in each loop condition stops all three loops at the first failed row; the rollback below
    // then undoes what went in.
    for (qsizetype r = 0; ok && r < routines.size(); ++r) {
        const QJsonObject routine = routines.at(r).toObject();
        const QByteArray routineId = idText(routine.value("id"));
        routineIds.append(routineId);
        ok = insertGuide("routine_" + routineId, routine.value("guide"));
        const QJsonArray exercises = routine.value("exercises").toArray();
        for (qsizetype e = 0; ok && e < exercises.size(); ++e) {
            const QJsonObject exercise = exercises.at(e).toObject();
            const QByteArray exerciseId = idText(exercise.value("id"));
            exerciseIds.append(exerciseId);
            const QJsonArray columns = exercise.value("exercise_cols").toArray();
            for (qsizetype c = 0; ok && c < columns.size(); ++c) {
                // Columns carry no ids of their own, so the id is built from the exercise id and
                // the column's position: exercise 4200305's second column is 4200305_1.
                const QByteArray columnId = exerciseId + '_' + QByteArray::number(c);
                columnIds.append(columnId);
                ok = s.column.text(columnId)
                         .text(exerciseId)
                         .integer(c)
                         .text(columns.at(c))
                         .text(now)
                         .text(now)
                         .run();
                written += ok;
            }
            const QJsonObject style = exercise.value("style").toObject();
            // An exercise row follows its columns, and a routine row follows its exercises. The ok
            // && in front skips the insert once anything has failed.
            ok = ok && s.exercise.text(exerciseId)
                           .text(classId)
                           .text(routineId)
                           .integer(e)
                           .text(style.value("shade"))
                           .integer(style.value("divider").toBool())
                           .text(now)
                           .text(now)
                           .run();
            written += ok;
        }
        ok = ok && s.routine.text(routineId)
                       .text(classId)
                       .integer(r)
                       .text(routine.value("name"))
                       .text(routine.value("description"))
                       .text(routine.value("short_description"))
                       .integer(routine.value("total_time").toInteger())
                       .text(routine.value("video_url"))
                       .text(now)
                       .text(now)
                       .run();
        written += ok;
    }
    const QByteArray listedRoutines = routineIds.json();
    const QByteArray listedExercises = exerciseIds.json();
    // The deletes run after the inserts, each only if the one before succeeded: routines of this
    // class missing from the list, then exercises under listed routines that were not listed, then
    // columns under listed exercises that were not listed.
    ok = ok && s.orphanRoutines.text(classId).text(listedRoutines).run() &&
         s.orphanExercises.text(listedRoutines).text(listedExercises).run() &&
         s.orphanColumns.text(listedExercises).text(columnIds.json()).run();
    ok = ok && insertGuide("class_" + classId, detail.value("guide"));
    const QJsonObject playlist = detail.value("playlist").toObject();
    // A missing program_id is stored as "0" through idText, while a missing playlist id stays NULL
    // through the empty QJsonValue.
    ok = ok && s.classRow.text(classId)
                   .integer(detail.value("complete").toBool())
                   .text(detail.value("name"))
                   .text(detail.value("status"))
                   .text(detail.value("release_date"))
                   .text(idText(detail.value("program_id")))
                   .text(playlist.contains("id")
                             ? QJsonValue(QString::fromLatin1(idText(playlist.value("id"))))
                             : QJsonValue())
                   .text(playlist.value("mode"))
                   .integer(detail.value("total_time").toInteger())
                   .text(detail.value("artwork_url"))
                   .text(now)
                   .text(now)
                   .text(detail.value("created_at"))
                   .text(detail.value("updated_at"))
                   .run();
    written += ok;
    // The count is reported even when the transaction rolls back.
    if (rows)
        *rows = written;
    // True only when every row went in and COMMIT succeeded. After a failure ROLLBACK runs, and
    // false comes back whatever ROLLBACK returns. For example, one routine with a guide and one
    // exercise of three columns makes 7 rows: 3 columns, 1 exercise, 1 routine, 1 guide and the
    // class.
    return sqlite3_exec(m_db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK &&
           ok;
}

} // namespace pt::bench
