/*
 * Remembers refused tokens as hex SHA-256 digests of their encrypted bytes. This run keeps them in
 * a mutex-guarded set that only grows. The next start reads a single digest from the user
 * defaults.
 */
#include "Services/Account/PendingSignOut.h"

#include "Platform/Core/UserDefaults.h"

#include <QCryptographicHash>
#include <QSet>
#include <atomic>
#include <mutex>

namespace PendingSignOut {

namespace {

// One key, so note() replaces any earlier note.
const QString kNoteKey = QStringLiteral("v1_pendingSignOut");

QByteArray digest(const QByteArray &encryptedToken)
{
    // Hex, so the digest can be stored as Latin-1 text and compared byte for byte with the note.
    return QCryptographicHash::hash(encryptedToken, QCryptographicHash::Sha256).toHex();
}

struct Refused
{
    std::mutex mutex; // guards digests; sign-outs on the main thread, readers anywhere
    QSet<QByteArray> digests;
    std::atomic_bool any{false}; // spares every request the digest while nothing is refused
};

Refused &refused()
{
    static Refused state;
    return state;
}

} // namespace

void refuseInMemory(const QByteArray &encryptedToken)
{
    Refused &state = refused();
    std::lock_guard lock(state.mutex);
    state.digests.insert(digest(encryptedToken));
    // Set only after the digest is in the set, and never reset.
    state.any = true;
}

bool isRefused(const QByteArray &encryptedToken)
{
    Refused &state = refused();
    // An empty token is never refused. The digest is computed outside the lock.
    if (!state.any || encryptedToken.isEmpty())
        return false;
    const QByteArray key = digest(encryptedToken);
    std::lock_guard lock(state.mutex);
    return state.digests.contains(key);
}

bool note(const QByteArray &encryptedToken)
{
    return pt::UserDefaults::standard().setValue(kNoteKey,
                                                 QString::fromLatin1(digest(encryptedToken)));
}

bool isNoted(const QByteArray &encryptedToken)
{
    // An empty token never matches, so a missing or blanked account makes finishPendingSignOut
    // drop the note.
    return !encryptedToken.isEmpty() &&
           pt::UserDefaults::standard().value(kNoteKey).toString().toLatin1() ==
               digest(encryptedToken);
}

bool hasNote()
{
    return pt::UserDefaults::standard().contains(kNoteKey);
}

void clearNote()
{
    if (hasNote())
        pt::UserDefaults::standard().remove(kNoteKey);
}

} // namespace PendingSignOut
