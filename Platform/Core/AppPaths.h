#pragma once

#include <QString>

namespace pt {

// Where the application keeps its data. The home folder defaults to the XDG data folder;
// the command line (--home) or PULSETIDE_HOME replace it. Documents lives under it.
namespace AppPaths {

void setHome(const QString &dir);
QString home();
// home/Documents, created on first use.
QString documents();
// Creates the folder (and its parents) when missing, owner-only (0700); answers whether it
// exists afterwards.
bool ensureDirectory(const QString &dir);

} // namespace AppPaths

} // namespace pt
