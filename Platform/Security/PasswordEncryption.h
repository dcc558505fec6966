#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>

namespace pt {

// Password-based encryption into a self-describing container:
//
//   offset  length  field
//   0       1       format version, 3
//   1       1       options, 1 (password-based: the two salts follow)
//   2       8       encryption-key salt
//   10      8       HMAC-key salt
//   18      16      initialisation vector
//   34      n       AES-256-CBC ciphertext with PKCS#7 padding (n a multiple of 16)
//   34+n    32      HMAC-SHA256 over bytes 0 .. 33+n
//
// Both 32-byte keys come from PBKDF2-HMAC-SHA1 over the UTF-8 password with their own salt.
// The container does not record the round count, so it is fixed here for writer and reader.
// An empty password is refused both ways: nothing is ever encrypted under it.
namespace PasswordEncryption {

inline constexpr quint8 formatVersion = 3;
inline constexpr quint8 passwordOptions = 1;
inline constexpr int saltSize = 8;
inline constexpr int ivSize = 16;
inline constexpr int keySize = 32;
inline constexpr int hmacSize = 32;
inline constexpr int headerSize = 2 + saltSize + saltSize + ivSize; // 34
inline constexpr int pbkdf2Rounds = 15707;

inline const QString errorDomain = QStringLiteral("crypto");
enum ErrorCode {
    EmptyPassword = 1,
    RandomFailed = 2,
    KeyDerivationFailed = 3,
    CipherFailed = 4,
    TooShort = 5,
    UnknownFormat = 6, // version or options other than 3 and 1
    HmacMismatch = 7,  // tampered, or another password
    BadPadding = 8,
    ForeignKeys = 9, // keys derived with other salts than the container's
};

// The two keys of one container, with the salts they were derived from. Secret: kept only in
// memory, never copied, and wiped when the object goes.
class ContainerKeys
{
public:
    using Key = std::array<unsigned char, keySize>;

    ContainerKeys(QByteArray encryptionSalt, QByteArray hmacSalt);
    ~ContainerKeys();
    ContainerKeys(const ContainerKeys &) = delete;
    ContainerKeys &operator=(const ContainerKeys &) = delete;

    const QByteArray &encryptionSalt() const { return m_encryptionSalt; }
    const QByteArray &hmacSalt() const { return m_hmacSalt; }
    const Key &encryptionKey() const { return m_encryptionKey; }
    const Key &hmacKey() const { return m_hmacKey; }

private:
    friend Result<std::shared_ptr<const ContainerKeys>> deriveKeys(const QString &password,
                                                                   const QByteArray &encryptionSalt,
                                                                   const QByteArray &hmacSalt);
    friend Result<std::shared_ptr<const ContainerKeys>>
    deriveKeysForContainer(const QByteArray &container, const QString &password);

    QByteArray m_encryptionSalt;
    QByteArray m_hmacSalt;
    Key m_encryptionKey{};
    Key m_hmacKey{};
};
using SharedContainerKeys = std::shared_ptr<const ContainerKeys>;

Result<QByteArray> encrypt(const QByteArray &plaintext, const QString &password);
Result<QByteArray> decrypt(const QByteArray &container, const QString &password);

// The costly half of both directions (PBKDF2, twice), apart so that a caller that opens one
// container again and again derives its keys once.
Result<SharedContainerKeys> deriveKeys(const QString &password, const QByteArray &encryptionSalt,
                                       const QByteArray &hmacSalt);
// The keys for the salts the container carries, once its HMAC authenticates it under the
// password; fails for a container of another format, another password or a changed byte.
Result<SharedContainerKeys> deriveKeysForContainer(const QByteArray &container,
                                                   const QString &password);
// A container sealed with the keys' salts and the given vector.
Result<QByteArray> encryptWithKeys(const QByteArray &plaintext, const ContainerKeys &keys,
                                   const QByteArray &iv);
// Opens a container whose salts are the keys' own.
Result<QByteArray> decryptWithKeys(const QByteArray &container, const ContainerKeys &keys);

// Key pairs derived by this process so far; tests count with it that keys are reused.
quint64 keyDerivationCount();

// encrypt() with given salts and vector instead of fresh random ones; for known-answer checks.
Result<QByteArray> encryptWith(const QByteArray &plaintext, const QString &password,
                               const QByteArray &encryptionSalt, const QByteArray &hmacSalt,
                               const QByteArray &iv);

} // namespace PasswordEncryption

} // namespace pt
