#pragma once

#include <QByteArray>

// A sign-out the database could not store (a full disk, say). The member's token is refused
// in memory at once, whatever the store did, and the sign-out is noted in the user defaults,
// so that the next start stores it. Tokens are told apart by a digest of their encrypted
// bytes: nothing here is secret.
namespace PendingSignOut {

// This run sends the token no more and counts its account as signed out. Any thread.
void refuseInMemory(const QByteArray &encryptedToken);
bool isRefused(const QByteArray &encryptedToken);

// The note for the next start; answer whether the user defaults took it.
bool note(const QByteArray &encryptedToken);
// Whether the noted sign-out is the one of this token.
bool isNoted(const QByteArray &encryptedToken);
bool hasNote();
void clearNote();

} // namespace PendingSignOut
