#include "Platform/Core/VersionHistory.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/UserDefaults.h"

#include <QCoreApplication>

#include <future>
#include <mutex>
#include <utility>

namespace pt::VersionHistory {

namespace {

std::mutex g_trackMutex; // serialises read-modify-write of the two lists; any thread
std::mutex g_pendingMutex; // guards the one below; any thread
std::future<void> g_pendingTrack; // the background record not yet waited for

void startWrite(QVariantMap changes)
{
    g_pendingTrack = std::async(std::launch::async, [changes = std::move(changes)] {
        std::lock_guard lock(g_trackMutex);
        UserDefaults::standard().setValues(changes);
    });
}

// Whoever waits needs the lists stored.
void waitForPendingTrack()
{
    std::future<void> pending;
    {
        std::lock_guard lock(g_pendingMutex);
        pending = std::move(g_pendingTrack);
    }
    if (pending.valid())
        pending.wait();
}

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

// The lists with this launch added, where it is new to them.
QVariantMap launchChanges()
{
    QVariantMap changes;
    appendIfNew(versionsKey, currentVersion(), changes);
    appendIfNew(buildsKey, currentBuild(), changes);
    return changes;
}

} // namespace

void trackLaunch()
{
    waitForPendingTrack();
    std::lock_guard lock(g_trackMutex);
    // One write for both lists: each synchronisation waits for the disk.
    UserDefaults::standard().setValues(launchChanges());
}

void trackLaunchInBackground()
{
    // Waited for while Qt and the user defaults are still whole, not during static destruction.
    static const bool waitsAtQuit = [] {
        qAddPostRoutine(&waitForPendingTrack);
        return true;
    }();
    Q_UNUSED(waitsAtQuit);
    waitForPendingTrack();
    QVariantMap changes;
    {
        // Read on this thread, which keeps the user defaults' settings object its own.
        std::lock_guard lock(g_trackMutex);
        changes = launchChanges();
    }
    if (changes.isEmpty())
        return;
    std::lock_guard lock(g_pendingMutex);
    startWrite(std::move(changes));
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
    waitForPendingTrack();
    return UserDefaults::standard().stringList(versionsKey);
}

QStringList buildHistory()
{
    waitForPendingTrack();
    return UserDefaults::standard().stringList(buildsKey);
}

} // namespace pt::VersionHistory
