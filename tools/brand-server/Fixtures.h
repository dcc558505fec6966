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

private:
    mutable std::mutex m_mutex; // guards m_documents; server threads read, tests write
    QHash<QString, QJsonValue> m_documents;
};

} // namespace pt::brandserver
