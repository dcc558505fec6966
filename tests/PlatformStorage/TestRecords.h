/*
 * Declares the record classes and schema shared by the storage tests. Gadget has one property for
 * each value type the layer converts, plus transient, which has no column in the Gadget table that
 * buildTestSchema creates. Its insert and update hooks count their calls and return flags that a
 * test can clear to veto a save. Note keeps its replies only in memory and gives the layer a
 * closure that puts a snapshot of them back. Coded and CodedUnlisted override the conversion hooks
 * for code and log which properties reach the serialize hook. buildTestSchema is the schema
 * callback that RecordStore::open receives, and makeRecord builds an instance with the fields the
 * schema requires.
 */
#pragma once

#include "Platform/Storage/Database.h"
#include "Platform/Storage/Record.h"
#include "SaveResultPrinting.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <QUrl>

// Small records for exercising the layer: every base conversion, hooks that can say no, and a
// property without a column.
class Gadget : public pt::Record
{
    // Property names match the Gadget table's column names, except transient.
    Q_GADGET
    PT_RECORD(Gadget)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(qint64 count READ count WRITE setCount)
    Q_PROPERTY(double ratio READ ratio WRITE setRatio)
    Q_PROPERTY(bool flag READ flag WRITE setFlag)
    Q_PROPERTY(QByteArray data READ data WRITE setData)
    Q_PROPERTY(QUrl link READ link WRITE setLink)
    Q_PROPERTY(QDateTime seen READ seen WRITE setSeen)
    Q_PROPERTY(QStringList tags READ tags WRITE setTags)
    Q_PROPERTY(QString transient READ transient WRITE setTransient)

public:
    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &v) { set(m_identifier, v); }
    QString title() const { return get(m_title); }
    void setTitle(const QString &v) { set(m_title, v); }
    qint64 count() const { return get(m_count); }
    void setCount(qint64 v) { set(m_count, v); }
    double ratio() const { return get(m_ratio); }
    void setRatio(double v) { set(m_ratio, v); }
    bool flag() const { return get(m_flag); }
    void setFlag(bool v) { set(m_flag, v); }
    QByteArray data() const { return get(m_data); }
    void setData(const QByteArray &v) { set(m_data, v); }
    QUrl link() const { return get(m_link); }
    void setLink(const QUrl &v) { set(m_link, v); }
    QDateTime seen() const { return get(m_seen); }
    void setSeen(const QDateTime &v) { set(m_seen, v); }
    // tags is a string list stored in a TEXT column, and seen is a date-time stored in a REAL
    // column, so the layer has to convert both.
    QStringList tags() const { return get(m_tags); }
    void setTags(const QStringList &v) { set(m_tags, v); }
    QString transient() const { return get(m_transient); }
    void setTransient(const QString &v) { set(m_transient, v); }

    // Counts every call before answering, so a test can tell a vetoed save from one that never
    // asked the hook.
    bool shouldInsert() override
    {
        ++insertHookCalls;
        return allowInsert;
    }
    bool shouldUpdate() override
    {
        ++updateHookCalls;
        return allowUpdate;
    }

    // Public so that a test can refuse the next insert or update before it calls save.
    bool allowInsert = true;
    bool allowUpdate = true;
    int insertHookCalls = 0;
    int updateHookCalls = 0;

private:
    QString m_identifier;
    QString m_title;
    // Starts at 0, matching the column's DEFAULT 0.
    qint64 m_count = 0;
    double m_ratio = 0;
    bool m_flag = false;
    QByteArray m_data;
    QUrl m_link;
    QDateTime m_seen;
    QStringList m_tags;
    QString m_transient;
};

// A record with memory-only children, as the repositories attach them.
class Note : public pt::Record
{
    Q_GADGET
    PT_RECORD(Note)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QString body READ body WRITE setBody)

public:
    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &v) { set(m_identifier, v); }
    QString body() const { return get(m_body); }
    void setBody(const QString &v) { set(m_body, v); }

    // Read with get but written with setMemoryOnly, since the Note table has no column for
    // replies.
    QList<std::shared_ptr<Note>> replies() const { return get(m_replies); }
    void setReplies(const QList<std::shared_ptr<Note>> &v) { setMemoryOnly(m_replies, v); }

    // Takes the field lock to copy m_replies into the closure. The closure takes the lock again
    // when it runs, because by then this call has released it. For example, replies [r1] at the
    // time of the call are put back as [r1] even if they were later set to []. The closure
    // captures this, so it relies on the record still being alive when it runs.
    std::function<void()> memoryOnlyStateRestorer() override
    {
        auto lock = fieldLock();
        return [this, replies = m_replies] {
            auto lock = fieldLock();
            m_replies = replies;
        };
    }

private:
    QString m_identifier;
    QString m_body;
    QList<std::shared_ptr<Note>> m_replies;
};

// A record whose hooks store `code` upper-case and read it back lower-case, and say so; the
// other columns are the layer's to convert. Notes every property its serialize hook was asked
// about.
class Coded : public pt::Record
{
    Q_GADGET
    PT_RECORD(Coded)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QString code READ code WRITE setCode)
    Q_PROPERTY(int rank READ rank WRITE setRank)
    Q_PROPERTY(quint64 size READ size WRITE setSize)
    Q_PROPERTY(uint flags READ flags WRITE setFlags)

public:
    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &v) { set(m_identifier, v); }
    QString code() const { return get(m_code); }
    void setCode(const QString &v) { set(m_code, v); }
    int rank() const { return get(m_rank); }
    void setRank(int v) { set(m_rank, v); }
    quint64 size() const { return get(m_size); }
    void setSize(quint64 v) { set(m_size, v); }
    uint flags() const { return get(m_flags); }
    void setFlags(uint v) { set(m_flags, v); }

    // Logs each property name it receives. For code it stores the upper-case text, so "Ab1" is
    // stored as "AB1"; every other property goes to the base class's conversion.
    QVariant
    serializedDatabaseRepresentationOfValueForPropertyNamed(const QVariant &value,
                                                            const QString &propertyName) override
    {
        hookedProperties.append(propertyName);
        if (propertyName == QLatin1String("code"))
            return value.toString().toUpper();
        return pt::Record::serializedDatabaseRepresentationOfValueForPropertyNamed(value,
                                                                                   propertyName);
    }
    // The inverse hook for code: a stored "AB1" reads back as "ab1", so mixed-case input does not
    // round-trip exactly.
    QVariant
    unserializedRepresentationOfDatabaseValueForPropertyNamed(const QVariant &storedValue,
                                                              const QString &propertyName) override
    {
        if (propertyName == QLatin1String("code"))
            return storedValue.toString().toLower();
        return pt::Record::unserializedRepresentationOfDatabaseValueForPropertyNamed(storedValue,
                                                                                     propertyName);
    }
    // Reports code as converted by this class; for any other name it returns the base class's
    // answer.
    bool convertsPropertyItself(const QString &propertyName) override
    {
        return propertyName == QLatin1String("code") ||
               pt::Record::convertsPropertyItself(propertyName);
    }

    // Filled only by the serialize hook, so it shows which properties the layer passed through
    // that hook.
    QStringList hookedProperties;

private:
    QString m_identifier;
    QString m_code;
    int m_rank = 0;
    quint64 m_size = 0;
    uint m_flags = 0;
};

// Overrides a hook without saying which properties it converts: every column goes through it.
class CodedUnlisted : public Coded
{
    // Overrides only the serialize hook and forwards it to Coded's, so the stored values match
    // Coded's; only the class that declares the hook differs.
    Q_GADGET
    PT_RECORD(CodedUnlisted)

public:
    QVariant
    serializedDatabaseRepresentationOfValueForPropertyNamed(const QVariant &value,
                                                            const QString &propertyName) override
    {
        return Coded::serializedDatabaseRepresentationOfValueForPropertyNamed(value, propertyName);
    }
};

// Creates all four tables only when version is below 1. The statements are chained with &&, so the
// first failure skips the rest. version is then set to 1, and the return value reports whether
// every statement succeeded. Gadget.title is NOT NULL.
inline bool buildTestSchema(pt::Database &database, int &version)
{
    if (version >= 1)
        return true;
    const bool ok =
        database.execute(QStringLiteral(
            "CREATE TABLE Gadget (identifier TEXT PRIMARY KEY, title TEXT NOT NULL, "
            "count INTEGER NOT NULL DEFAULT 0, ratio REAL, flag BOOL, data BLOB, link TEXT, "
            "seen REAL, tags TEXT)")) &&
        database.execute(
            QStringLiteral("CREATE TABLE Note (identifier TEXT PRIMARY KEY, body TEXT)")) &&
        database.execute(QStringLiteral("CREATE TABLE Coded (identifier TEXT PRIMARY KEY, code "
                                        "TEXT, rank INTEGER, size INTEGER, flags INTEGER)")) &&
        database.execute(QStringLiteral("CREATE TABLE CodedUnlisted (identifier TEXT PRIMARY "
                                        "KEY, code TEXT, rank INTEGER, size INTEGER, "
                                        "flags INTEGER)"));
    version = 1;
    return ok;
}

// Sets the primary key, and for Gadget also a title, because that column is NOT NULL:
// makeRecord<Gadget>("7") has the title "title 7".
template <typename T> std::shared_ptr<T> makeRecord(const QString &identifier)
{
    auto record = std::make_shared<T>();
    record->setIdentifier(identifier);
    if constexpr (std::is_same_v<T, Gadget>)
        record->setTitle(QStringLiteral("title ") + identifier);
    return record;
}
