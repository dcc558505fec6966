#include "Platform/Security/PasswordEncryption.h"

#include "Platform/Security/CryptoPrimitives.h"
#include "Platform/Security/SecureRandom.h"
#include "Platform/Security/SecurityLogging.h"

#include <string.h> // explicit_bzero

namespace pt::PasswordEncryption {

namespace {

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

Error failure(ErrorCode code, const char *what)
{
    // Only the kind of failure: the inputs are secrets.
    qCWarning(lcSecurity) << "password encryption:" << what;
    return Error{errorDomain, code, QString::fromLatin1(what)};
}

// Wipes a key when it goes out of scope.
class Key
{
public:
    Key() : m_bytes(keySize, '\0') {}
    ~Key() { ::explicit_bzero(m_bytes.data(), size_t(m_bytes.size())); }
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;

    unsigned char *data() { return reinterpret_cast<unsigned char *>(m_bytes.data()); }
    const unsigned char *data() const { return bytes(m_bytes); }

private:
    QByteArray m_bytes;
};

bool deriveKey(const QByteArray &password, const QByteArray &salt, Key &key)
{
    const CryptoPrimitives *crypto = cryptoPrimitives();
    return crypto &&
           crypto->pbkdf2HmacSha1(password.constData(), int(password.size()), bytes(salt),
                                  int(salt.size()), pbkdf2Rounds, key.data(), keySize) == 1;
}

QByteArray hmacSha256(const Key &key, const QByteArray &data)
{
    const CryptoPrimitives *crypto = cryptoPrimitives();
    QByteArray mac(hmacSize, '\0');
    if (!crypto || crypto->hmacSha256(key.data(), keySize, bytes(data), size_t(data.size()),
                                      reinterpret_cast<unsigned char *>(mac.data())) != 1)
        return {};
    return mac;
}

// Compares in a time that does not depend on where the two differ.
bool equalInConstantTime(const char *a, const char *b, int size)
{
    unsigned char difference = 0;
    for (int i = 0; i < size; ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// Runs AES-256-CBC with PKCS#7 padding in one direction; nothing on failure.
std::optional<QByteArray> aes256Cbc(bool encrypting, const Key &key, const QByteArray &iv,
                                    const unsigned char *input, int inputSize)
{
    const CryptoPrimitives *crypto = cryptoPrimitives();
    if (!crypto)
        return std::nullopt;
    QByteArray output(inputSize + ivSize, Qt::Uninitialized);
    int written = 0;
    if (crypto->aes256Cbc(encrypting ? 1 : 0, key.data(), bytes(iv), input, inputSize,
                          reinterpret_cast<unsigned char *>(output.data()), &written) != 1)
        return std::nullopt;
    output.resize(written);
    return output;
}

} // namespace

Result<QByteArray> encryptWith(const QByteArray &plaintext, const QString &password,
                               const QByteArray &encryptionSalt, const QByteArray &hmacSalt,
                               const QByteArray &iv)
{
    if (password.isEmpty())
        return failure(EmptyPassword, "empty password");
    if (encryptionSalt.size() != saltSize || hmacSalt.size() != saltSize || iv.size() != ivSize)
        return failure(CipherFailed, "bad salt or vector size");

    const QByteArray passwordBytes = password.toUtf8();
    Key encryptionKey;
    Key hmacKey;
    if (!deriveKey(passwordBytes, encryptionSalt, encryptionKey) ||
        !deriveKey(passwordBytes, hmacSalt, hmacKey))
        return failure(KeyDerivationFailed, "key derivation failed");

    const auto ciphertext =
        aes256Cbc(true, encryptionKey, iv, bytes(plaintext), int(plaintext.size()));
    if (!ciphertext)
        return failure(CipherFailed, "encryption failed");

    QByteArray container;
    container.reserve(headerSize + ciphertext->size() + hmacSize);
    container.append(char(formatVersion));
    container.append(char(passwordOptions));
    container.append(encryptionSalt);
    container.append(hmacSalt);
    container.append(iv);
    container.append(*ciphertext);
    const QByteArray mac = hmacSha256(hmacKey, container);
    if (mac.isEmpty())
        return failure(CipherFailed, "HMAC failed");
    container.append(mac);
    return container;
}

Result<QByteArray> encrypt(const QByteArray &plaintext, const QString &password)
{
    if (password.isEmpty())
        return failure(EmptyPassword, "empty password");
    const auto encryptionSalt = secureRandomBytes(saltSize);
    const auto hmacSalt = secureRandomBytes(saltSize);
    const auto iv = secureRandomBytes(ivSize);
    if (!encryptionSalt || !hmacSalt || !iv)
        return failure(RandomFailed, "no random bytes");
    return encryptWith(plaintext, password, *encryptionSalt, *hmacSalt, *iv);
}

Result<QByteArray> decrypt(const QByteArray &container, const QString &password)
{
    if (password.isEmpty())
        return failure(EmptyPassword, "empty password");
    // The shortest container holds one cipher block: 34 + 16 + 32 bytes.
    if (container.size() < headerSize + ivSize + hmacSize)
        return failure(TooShort, "container too short");
    if (quint8(container.at(0)) != formatVersion || quint8(container.at(1)) != passwordOptions)
        return failure(UnknownFormat, "unknown container format");
    const qsizetype ciphertextSize = container.size() - headerSize - hmacSize;
    if (ciphertextSize % ivSize != 0)
        return failure(TooShort, "ciphertext is not whole blocks");

    const QByteArray encryptionSalt = container.mid(2, saltSize);
    const QByteArray hmacSalt = container.mid(2 + saltSize, saltSize);
    const QByteArray iv = container.mid(2 + 2 * saltSize, ivSize);
    const QByteArray passwordBytes = password.toUtf8();

    // Authenticate first: no byte of a forged ciphertext reaches the cipher.
    Key hmacKey;
    if (!deriveKey(passwordBytes, hmacSalt, hmacKey))
        return failure(KeyDerivationFailed, "key derivation failed");
    const QByteArray expected = hmacSha256(hmacKey, container.left(container.size() - hmacSize));
    if (expected.isEmpty() ||
        !equalInConstantTime(expected.constData(),
                             container.constData() + container.size() - hmacSize, hmacSize))
        return failure(HmacMismatch, "HMAC mismatch");

    Key encryptionKey;
    if (!deriveKey(passwordBytes, encryptionSalt, encryptionKey))
        return failure(KeyDerivationFailed, "key derivation failed");
    auto plaintext =
        aes256Cbc(false, encryptionKey, iv, bytes(container) + headerSize, int(ciphertextSize));
    if (!plaintext)
        return failure(BadPadding, "decryption failed");
    return std::move(*plaintext);
}

} // namespace pt::PasswordEncryption
