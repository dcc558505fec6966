#include "Platform/Core/VersionHistory.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/UserDefaults.h"

#include <mutex>

namespace pt::VersionHistory {

namespace {

std::mutex g_trackMutex; // serialises read-modify-write of the two lists; any thread

// Adds the list with the value appended to `changes` when the value is new to it.
void appendIfNew(const QString &key, const QString &value, QVariantMap &changes)
{
    if (value.isEmpty())
        return;
    QStringList list = UserDefaults::standard().stringList(key);
    if (list.contains(value))
        return;
    list.append(value);
    changes.insert(key, list);
}

} // namespace

void trackLaunch()
{
    std::lock_guard lock(g_trackMutex);
    QVariantMap changes;
    appendIfNew(versionsKey, currentVersion(), changes);
    appendIfNew(buildsKey, currentBuild(), changes);
    // One write for both lists: each synchronisation waits for the disk.
    UserDefaults::standard().setValues(changes);
}

QString currentVersion()
{
    return Bundle::main().infoString(QStringLiteral("CFBundleShortVersionString"));
}

QString currentBuild()
{
    return Bundle::main().infoString(QStringLiteral("CFBundleVersion"));
}

QStringList versionHistory()
{
    return UserDefaults::standard().stringList(versionsKey);
}

QStringList buildHistory()
{
    return UserDefaults::standard().stringList(buildsKey);
}

} // namespace pt::VersionHistory
