#include "Platform/Core/VersionHistory.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/UserDefaults.h"

#include <mutex>

namespace pt::VersionHistory {

namespace {

std::mutex g_trackMutex; // serialises read-modify-write of the two lists; any thread

void appendIfNew(const QString &key, const QString &value)
{
    if (value.isEmpty())
        return;
    QStringList list = UserDefaults::standard().stringList(key);
    if (list.contains(value))
        return;
    list.append(value);
    UserDefaults::standard().setValue(key, list);
}

} // namespace

void trackLaunch()
{
    std::lock_guard lock(g_trackMutex);
    appendIfNew(versionsKey, currentVersion());
    appendIfNew(buildsKey, currentBuild());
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
