#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <mutex>

namespace pt {

// The application bundle: a folder of resources found by name and type (the file
// "name.type" anywhere below the root), and the information dictionary "Info.json".
class Bundle
{
public:
    static Bundle &main();

    void setRoot(const QString &dir);
    QString root() const;

    // Full path of "name.type", or an empty text when the bundle holds no such file.
    QString pathForResource(const QString &name, const QString &type) const;
    // The file's bytes, or nothing when missing or unreadable.
    std::optional<QByteArray> dataForResource(const QString &name, const QString &type) const;

    enum JsonFileError { Missing = 1, Unreadable, NotJson, NotAnObject };
    // The top-level object of a JSON file, or why there is none (domain "bundle", a
    // JsonFileError code and a message a person can act on).
    Result<QJsonObject> jsonObjectForResource(const QString &name, const QString &type) const;
    // The one log line for a bundle file that cannot be used: which file and why.
    static void logUnreadable(const QString &fileName, const QString &reason);

    // A value of Info.json; an invalid variant when absent.
    QVariant infoValue(const QString &key) const;
    QString infoString(const QString &key) const { return infoValue(key).toString(); }
    // Test hook: replaces one value of the information dictionary.
    void setInfoValue(const QString &key, const QVariant &value);

private:
    void indexLocked();

    mutable std::mutex m_mutex; // guards every member; read from any thread
    QString m_root;
    QHash<QString, QString> m_files; // "name.type" -> path
    QJsonObject m_info;
};

} // namespace pt
