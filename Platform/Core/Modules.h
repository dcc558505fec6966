#pragma once

#include <QFunctionPointer>
#include <QString>

#include <atomic>

// Parts of the application that need large libraries (GStreamer, Qt Multimedia) live in
// modules of their own, opened the first time they are used, so that a start that never
// plays anything never loads those libraries. A module takes what it shares with the
// application (a base class, the notification centre) from the running program, which exports
// just those (Platform/Media/FirstUseModules.dynamic-list); it links only its own libraries.
namespace pt::Modules {

// lib/pulsetide beside the folder of the running program: build/bin finds build/lib/pulsetide,
// an installed bin/pulsetide its lib/pulsetide.
QString directory();
// Test hook: modules are looked for in this folder instead; empty goes back to directory().
void setDirectoryForTests(const QString &folder);

// The function `symbol` of the module named `name` (lib<name>.so in directory()), opened on
// the first call and kept for the life of the process; nullptr, with the reason logged, when
// the module cannot be opened or lacks the function. Any thread.
QFunctionPointer resolve(const QString &name, const char *symbol);

// The table of functions a module hands out from `symbol`, checked against the `version` the
// program was built for (a Table starts with `int version`). Kept once found; a module that
// could not be opened, or answered another version, is looked for again next time, and only
// while `mayOpen()` allows. nullptr when there is none. Any thread.
template <typename Table, typename MayOpen>
const Table *versionedTable(const char *name, const char *symbol, int version, MayOpen mayOpen)
{
    static std::atomic<const Table *> kept{nullptr};
    if (const Table *known = kept.load())
        return known;
    if (!mayOpen())
        return nullptr;
    using TableFunction = const Table *(*)();
    const auto function =
        reinterpret_cast<TableFunction>(resolve(QString::fromLatin1(name), symbol));
    const Table *found = function ? function() : nullptr;
    if (!found || found->version != version)
        return nullptr;
    kept.store(found);
    return found;
}

template <typename Table>
const Table *versionedTable(const char *name, const char *symbol, int version)
{
    return versionedTable<Table>(name, symbol, version, [] { return true; });
}

} // namespace pt::Modules
