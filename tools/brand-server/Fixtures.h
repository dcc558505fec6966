#pragma once

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <mutex>

namespace pt::brandserver {

// The JSON documents of a fixtures folder by file name without ".json" ("programs",
// "members", ...). Routes read them on every request, so tests may replace one at run time.
class Fixtures
{
public:
    // Loads every *.json file of the folder; answers false when one does not parse.
    bool load(const QString &dir);
    QJsonValue value(const QString &name) const;
    void set(const QString &name, const QJsonValue &value);
    // Moves on with every set() of the document (0 before the first), so that a route may keep
    // what it built from a document until the document is replaced.
    quint64 revision(const QString &name) const;

private:
    mutable std::mutex m_mutex; // guards the members below; server threads read, tests write
    QHash<QString, QJsonValue> m_documents;
    QHash<QString, quint64> m_revisions;
    quint64 m_lastRevision = 0;
};

} // namespace pt::brandserver
