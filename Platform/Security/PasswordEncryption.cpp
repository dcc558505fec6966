#include "Platform/Security/PasswordEncryption.h"

#include "Platform/Security/SecureRandom.h"
#include "Platform/Security/SecurityLogging.h"

#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace pt::PasswordEncryption {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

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
    ~Key() { OPENSSL_cleanse(m_bytes.data(), size_t(m_bytes.size())); }
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;

    unsigned char *data() { return reinterpret_cast<unsigned char *>(m_bytes.data()); }
    const unsigned char *data() const { return bytes(m_bytes); }

private:
    QByteArray m_bytes;
};

bool deriveKey(const QByteArray &password, const QByteArray &salt, Key &key)
{
    return PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), bytes(salt),
                             int(salt.size()), pbkdf2Rounds, EVP_sha1(), keySize, key.data()) == 1;
}

QByteArray hmacSha256(const Key &key, const QByteArray &data)
{
    QByteArray mac(hmacSize, '\0');
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), keySize, bytes(data), size_t(data.size()),
              reinterpret_cast<unsigned char *>(mac.data()), &length) ||
        int(length) != hmacSize)
        return {};
    return mac;
}

// Runs AES-256-CBC with PKCS#7 padding in one direction; nothing on failure.
std::optional<QByteArray> aes256Cbc(bool encrypting, const Key &key, const QByteArray &iv,
                                    const unsigned char *input, int inputSize)
{
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(),
                                      bytes(iv), encrypting ? 1 : 0) != 1)
        return std::nullopt;
    QByteArray output(inputSize + ivSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(context.get(), out, &written, input, inputSize) != 1 ||
        EVP_CipherFinal_ex(context.get(), out + written, &finalWritten) != 1)
        return std::nullopt;
    output.resize(written + finalWritten);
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
        CRYPTO_memcmp(expected.constData(), container.constData() + container.size() - hmacSize,
                      hmacSize) != 0)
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
