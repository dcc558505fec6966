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
    // The one log line for a bundle file that can be read but lacks what is asked of it:
    // "Bundle file "<fileName>" <problem>", the problem naming the key and what is used instead.
    static void logProblem(const QString &fileName, const QString &problem);

    // A value of Info.json; an invalid variant when absent.
    QVariant infoValue(const QString &key) const;
    // A text of Info.json. An entry the application reads that is missing or not text reads
    // as its stated fallback (named in the one warning about the file); other keys as empty.
    QString infoString(const QString &key) const;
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
