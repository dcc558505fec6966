#include "Platform/Core/Modules.h"

#include "Platform/Core/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>
#include <memory>
#include <mutex>

namespace pt::Modules {

namespace {

QString g_directoryForTests; // main thread only

} // namespace

QString directory()
{
    if (!g_directoryForTests.isEmpty())
        return g_directoryForTests;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../lib/pulsetide"));
}

void setDirectoryForTests(const QString &folder)
{
    g_directoryForTests = folder;
}

QFunctionPointer resolve(const QString &name, const char *symbol)
{
    // Opened modules are never unloaded: their code runs until the process ends.
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<QLibrary>> opened;
    const std::lock_guard lock(mutex);
    const QString path = QDir(directory()).filePath(name);
    std::shared_ptr<QLibrary> &library = opened[path];
    if (!library) {
        library = std::make_shared<QLibrary>(path);
        // Every symbol is bound at once, so that a module built against another program
        // fails here and not at its first call.
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    }
    if (!library->isLoaded() && !library->load()) {
        qCWarning(lcCore).noquote() << "The module" << name
                                    << "could not be opened:" << library->errorString();
        return nullptr;
    }
    QFunctionPointer function = library->resolve(symbol);
    if (!function)
        qCWarning(lcCore).noquote() << "The module" << name << "lacks" << symbol;
    return function;
}

} // namespace pt::Modules
