#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QString>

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
};

Result<QByteArray> encrypt(const QByteArray &plaintext, const QString &password);
Result<QByteArray> decrypt(const QByteArray &container, const QString &password);

// encrypt() with given salts and vector instead of fresh random ones; for known-answer checks.
Result<QByteArray> encryptWith(const QByteArray &plaintext, const QString &password,
                               const QByteArray &encryptionSalt, const QByteArray &hmacSalt,
                               const QByteArray &iv);

} // namespace PasswordEncryption

} // namespace pt
