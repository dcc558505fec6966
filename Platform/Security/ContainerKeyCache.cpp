/*
 * Wraps PasswordEncryption so one container's derived keys are reused, matched by the exact
 * container bytes and a SHA-256 digest of the password. decrypt and encrypt both store through
 * keep under m_mutex, and forget and the destructor drop the single entry. Keys are shared
 * pointers, so an opening that already holds them keeps working after a replacement.
 */
#include "Platform/Security/ContainerKeyCache.h"

#include "Platform/Security/CryptoPrimitives.h"
#include "Platform/Security/SecureRandom.h"

namespace pt {

namespace PE = PasswordEncryption;

ContainerKeyCache::~ContainerKeyCache()
{
    forget();
}

ContainerKeyCache::Digest ContainerKeyCache::digestOf(const QString &password)
{
    // Only a digest of the password is kept beside the keys, to notice a new one.
    QByteArray bytes = password.toUtf8();
    Digest digest{};
    const CryptoPrimitives *crypto = cryptoPrimitives();
    if (crypto)
        crypto->sha256(reinterpret_cast<const unsigned char *>(bytes.constData()),
                       size_t(bytes.size()), digest.data());
    wipeBytes(bytes.data(), size_t(bytes.size()));
    return digest;
}

void ContainerKeyCache::keep(QByteArray container, const Digest &passwordDigest,
                             PE::SharedContainerKeys keys)
{
    // The keys a replaced entry held are wiped once no opening still uses them.
    m_entry = Entry{std::move(container), passwordDigest, std::move(keys)};
}

Result<QByteArray> ContainerKeyCache::decrypt(const QByteArray &container, const QString &password)
{
    if (password.isEmpty())
        return PE::decrypt(container, password); // refused there, and nothing to keep
    const Digest digest = digestOf(password);
    PE::SharedContainerKeys keys;
    {
        // Derived under the lock, so that requests starting together derive once.
        std::lock_guard lock(m_mutex);
        // A hit needs the identical container and password digest; the digest comparison takes the
        // same time wherever the bytes differ.
        if (m_entry && m_entry->container == container &&
            equalInConstantTime(m_entry->passwordDigest.data(), digest.data(), digest.size())) {
            keys = m_entry->keys;
        } else {
            // A failed derivation (another password, a changed byte, another format) returns
            // before keep, so the current entry survives.
            auto derived = PE::deriveKeysForContainer(container, password);
            if (!derived)
                return derived.error();
            keys = derived.value();
            keep(container, digest, keys);
        }
    }
    // Decryption runs outside the lock on the shared keys, which stay alive even if another thread
    // replaces the entry meanwhile.
    return PE::decryptWithKeys(container, *keys);
}

Result<QByteArray> ContainerKeyCache::encrypt(const QByteArray &plaintext, const QString &password)
{
    if (password.isEmpty())
        return PE::encrypt(plaintext, password);
    // Fresh salts and vector per call, as PE::encrypt draws them, so the container format is
    // unchanged by caching.
    const auto encryptionSalt = secureRandomBytes(PE::saltSize);
    const auto hmacSalt = secureRandomBytes(PE::saltSize);
    const auto iv = secureRandomBytes(PE::ivSize);
    if (!encryptionSalt || !hmacSalt || !iv)
        return Error{PE::errorDomain, PE::RandomFailed, QStringLiteral("no random bytes")};
    const auto keys = PE::deriveKeys(password, *encryptionSalt, *hmacSalt);
    if (!keys)
        return keys.error();
    auto container = PE::encryptWithKeys(plaintext, *keys.value(), *iv);
    // Only a sealed container is kept, and the lock covers just the store, not the derivation
    // before it.
    if (container) {
        std::lock_guard lock(m_mutex);
        keep(container.value(), digestOf(password), keys.value());
    }
    return container;
}

void ContainerKeyCache::forget()
{
    std::lock_guard lock(m_mutex);
    m_entry.reset();
}

} // namespace pt
