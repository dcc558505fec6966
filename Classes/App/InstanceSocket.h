#pragma once

#include <QString>
#include <QtGlobal>

// Where the single-instance socket of a data folder lives, and who is on the other end of a
// connection to it. The socket never lives in the shared temporary folder: a name there can
// be taken by any local user.
namespace InstanceSocket {

// A folder that only this user can enter: an existing real folder (not a link) owned by the
// effective user, with no group or other permission bits.
bool isPrivateFolder(const QString &path);

// The folder for the socket: $XDG_RUNTIME_DIR when it is a private folder; otherwise "run"
// inside the data folder, created 0700 and checked the same way. Empty when neither holds.
QString folder(const QString &dataHome);

// The socket of a data folder: one name per folder (its canonical path hashed), so that
// instances on different data folders run side by side. Empty without a usable folder.
QString path(const QString &dataHome);

// Whether the process at the other end of a connected local socket runs as this user
// (its credentials as the kernel recorded them when it connected or listened).
bool peerIsThisUser(qintptr socketDescriptor);

} // namespace InstanceSocket
