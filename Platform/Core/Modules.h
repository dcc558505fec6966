#pragma once

#include <QFunctionPointer>
#include <QString>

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

} // namespace pt::Modules
