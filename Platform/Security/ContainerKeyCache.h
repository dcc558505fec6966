#pragma once

#include "Platform/Security/PasswordEncryption.h"

#include <array>
#include <mutex>
#include <optional>

namespace pt {

// Keeps the keys of the one container a caller opens again and again (the stored sign-in
// token, for every request), so that PBKDF2 runs once per container and password rather than on
// every opening. Another container that opens, or another password, replaces the keys; one
// that does not open leaves them. The keys are secrets: held only here, wiped when replaced or
// forgotten, never logged. Any thread.
class ContainerKeyCache
{
public:
    ContainerKeyCache() = default;
    ~ContainerKeyCache();
    ContainerKeyCache(const ContainerKeyCache &) = delete;
    ContainerKeyCache &operator=(const ContainerKeyCache &) = delete;

    // PasswordEncryption::decrypt, with the kept keys when the container is the kept one.
    Result<QByteArray> decrypt(const QByteArray &container, const QString &password);
    // PasswordEncryption::encrypt, keeping the new container's keys: the container is about to
    // be stored, and its first opening then derives nothing.
    Result<QByteArray> encrypt(const QByteArray &plaintext, const QString &password);
    // Drops and wipes the kept keys (sign-out, a new password).
    void forget();

private:
    using Digest = std::array<unsigned char, 32>;
    struct Entry
    {
        QByteArray container;
        Digest passwordDigest{};
        PasswordEncryption::SharedContainerKeys keys;
    };

    static Digest digestOf(const QString &password);
    void keep(QByteArray container, const Digest &passwordDigest,
              PasswordEncryption::SharedContainerKeys keys);

    std::mutex m_mutex; // guards m_entry; taken by every thread that opens or seals a token
    std::optional<Entry> m_entry;
};

} // namespace pt
