/*
 * Resolves the application's home folder and the folders beneath it. home() fills the shared value
 * on its first call unless setHome() ran before; a later setHome() replaces it for every caller
 * after that, and documents() makes its folder on each call.
 */
#include "Platform/Core/AppPaths.h"

#include "Platform/Core/PrivateFiles.h"

#include <QDir>
#include <QStandardPaths>
#include <mutex>

namespace pt::AppPaths {

namespace {
std::mutex g_mutex; // guards g_home; set at start-up or by tests, read from any thread
QString g_home;
} // namespace

void setHome(const QString &dir)
{
    std::lock_guard lock(g_mutex);
    g_home = QDir(dir).absolutePath();
}

QString home()
{
    std::lock_guard lock(g_mutex);
    // The order of choice is an explicit setHome(), then the environment variable, then the
    // platform data location, then a fixed folder under the user's home.
    if (g_home.isEmpty()) {
        const QString fromEnv = qEnvironmentVariable("PULSETIDE_HOME");
        g_home = !fromEnv.isEmpty()
                     ? QDir(fromEnv).absolutePath()
                     : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (g_home.isEmpty())
            g_home = QDir::home().filePath(QStringLiteral(".local/share/pulsetide"));
    }
    return g_home;
}

QString documents()
{
    const QString dir = QDir(home()).filePath(QStringLiteral("Documents"));
    ensureDirectory(dir);
    return dir;
}

bool ensureDirectory(const QString &dir)
{
    return PrivateFiles::ensureDirectory(dir);
}

} // namespace pt::AppPaths
