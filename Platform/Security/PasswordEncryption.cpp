#include "Platform/Security/PasswordEncryption.h"

#include "Platform/Security/SecureRandom.h"
#include "Platform/Security/SecurityLogging.h"

#include <atomic>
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

// Counts key pairs as they are derived; read by tests on any thread.
std::atomic<quint64> derivations{0};

bool deriveKey(const QByteArray &password, const QByteArray &salt, ContainerKeys::Key &key)
{
    return PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), bytes(salt),
                             int(salt.size()), pbkdf2Rounds, EVP_sha1(), keySize, key.data()) == 1;
}

QByteArray hmacSha256(const ContainerKeys::Key &key, const QByteArray &data)
{
    QByteArray mac(hmacSize, '\0');
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), keySize, bytes(data), size_t(data.size()),
              reinterpret_cast<unsigned char *>(mac.data()), &length) ||
        int(length) != hmacSize)
        return {};
    return mac;
}

// Whether the container's trailing HMAC is the one the key makes of the rest (constant time).
bool authentic(const QByteArray &container, const ContainerKeys::Key &hmacKey)
{
    const QByteArray expected = hmacSha256(hmacKey, container.left(container.size() - hmacSize));
    return !expected.isEmpty() &&
           CRYPTO_memcmp(expected.constData(), container.constData() + container.size() - hmacSize,
                         hmacSize) == 0;
}

// The format's own checks, before any key is looked at; nothing when the container may be
// opened.
std::optional<Error> checkContainer(const QByteArray &container)
{
    // The shortest container holds one cipher block: 34 + 16 + 32 bytes.
    if (container.size() < headerSize + ivSize + hmacSize)
        return failure(TooShort, "container too short");
    if (quint8(container.at(0)) != formatVersion || quint8(container.at(1)) != passwordOptions)
        return failure(UnknownFormat, "unknown container format");
    if ((container.size() - headerSize - hmacSize) % ivSize != 0)
        return failure(TooShort, "ciphertext is not whole blocks");
    return std::nullopt;
}

// Runs AES-256-CBC with PKCS#7 padding in one direction; nothing on failure.
std::optional<QByteArray> aes256Cbc(bool encrypting, const ContainerKeys::Key &key,
                                    const QByteArray &iv, const unsigned char *input, int inputSize)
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

ContainerKeys::ContainerKeys(QByteArray encryptionSalt, QByteArray hmacSalt)
    : m_encryptionSalt(std::move(encryptionSalt)), m_hmacSalt(std::move(hmacSalt))
{
}

ContainerKeys::~ContainerKeys()
{
    OPENSSL_cleanse(m_encryptionKey.data(), m_encryptionKey.size());
    OPENSSL_cleanse(m_hmacKey.data(), m_hmacKey.size());
}

quint64 keyDerivationCount()
{
    return derivations.load();
}

Result<SharedContainerKeys> deriveKeys(const QString &password, const QByteArray &encryptionSalt,
                                       const QByteArray &hmacSalt)
{
    if (password.isEmpty())
        return failure(EmptyPassword, "empty password");
    if (encryptionSalt.size() != saltSize || hmacSalt.size() != saltSize)
        return failure(CipherFailed, "bad salt size");
    ++derivations;
    QByteArray passwordBytes = password.toUtf8();
    auto keys = std::make_shared<ContainerKeys>(encryptionSalt, hmacSalt);
    const bool derived = deriveKey(passwordBytes, encryptionSalt, keys->m_encryptionKey) &&
                         deriveKey(passwordBytes, hmacSalt, keys->m_hmacKey);
    OPENSSL_cleanse(passwordBytes.data(), size_t(passwordBytes.size()));
    if (!derived)
        return failure(KeyDerivationFailed, "key derivation failed");
    return SharedContainerKeys(std::move(keys));
}

Result<SharedContainerKeys> deriveKeysForContainer(const QByteArray &container,
                                                   const QString &password)
{
    if (password.isEmpty())
        return failure(EmptyPassword, "empty password");
    if (const auto error = checkContainer(container))
        return *error;
    ++derivations;
    QByteArray passwordBytes = password.toUtf8();
    auto keys = std::make_shared<ContainerKeys>(container.mid(2, saltSize),
                                                container.mid(2 + saltSize, saltSize));
    // The HMAC key first: a forged container, or one of another password, costs one
    // derivation and never reaches the second.
    std::optional<Error> error;
    if (!deriveKey(passwordBytes, keys->hmacSalt(), keys->m_hmacKey))
        error = failure(KeyDerivationFailed, "key derivation failed");
    else if (!authentic(container, keys->hmacKey()))
        error = failure(HmacMismatch, "HMAC mismatch");
    else if (!deriveKey(passwordBytes, keys->encryptionSalt(), keys->m_encryptionKey))
        error = failure(KeyDerivationFailed, "key derivation failed");
    OPENSSL_cleanse(passwordBytes.data(), size_t(passwordBytes.size()));
    if (error)
        return *error;
    return SharedContainerKeys(std::move(keys));
}

Result<QByteArray> encryptWithKeys(const QByteArray &plaintext, const ContainerKeys &keys,
                                   const QByteArray &iv)
{
    if (iv.size() != ivSize)
        return failure(CipherFailed, "bad vector size");
    const auto ciphertext =
        aes256Cbc(true, keys.encryptionKey(), iv, bytes(plaintext), int(plaintext.size()));
    if (!ciphertext)
        return failure(CipherFailed, "encryption failed");

    QByteArray container;
    container.reserve(headerSize + ciphertext->size() + hmacSize);
    container.append(char(formatVersion));
    container.append(char(passwordOptions));
    container.append(keys.encryptionSalt());
    container.append(keys.hmacSalt());
    container.append(iv);
    container.append(*ciphertext);
    const QByteArray mac = hmacSha256(keys.hmacKey(), container);
    if (mac.isEmpty())
        return failure(CipherFailed, "HMAC failed");
    container.append(mac);
    return container;
}

Result<QByteArray> decryptWithKeys(const QByteArray &container, const ContainerKeys &keys)
{
    if (const auto error = checkContainer(container))
        return *error;
    if (container.mid(2, saltSize) != keys.encryptionSalt() ||
        container.mid(2 + saltSize, saltSize) != keys.hmacSalt())
        return failure(ForeignKeys, "keys of another container");

    // Authenticate first: no byte of a forged ciphertext reaches the cipher.
    if (!authentic(container, keys.hmacKey()))
        return failure(HmacMismatch, "HMAC mismatch");

    const qsizetype ciphertextSize = container.size() - headerSize - hmacSize;
    const QByteArray iv = container.mid(2 + 2 * saltSize, ivSize);
    auto plaintext = aes256Cbc(false, keys.encryptionKey(), iv, bytes(container) + headerSize,
                               int(ciphertextSize));
    if (!plaintext)
        return failure(BadPadding, "decryption failed");
    return std::move(*plaintext);
}

Result<QByteArray> encryptWith(const QByteArray &plaintext, const QString &password,
                               const QByteArray &encryptionSalt, const QByteArray &hmacSalt,
                               const QByteArray &iv)
{
    if (password.isEmpty())
        return failure(EmptyPassword, "empty password");
    if (encryptionSalt.size() != saltSize || hmacSalt.size() != saltSize || iv.size() != ivSize)
        return failure(CipherFailed, "bad salt or vector size");
    const auto keys = deriveKeys(password, encryptionSalt, hmacSalt);
    if (!keys)
        return keys.error();
    return encryptWithKeys(plaintext, *keys.value(), iv);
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
    const auto keys = deriveKeysForContainer(container, password);
    if (!keys)
        return keys.error();
    return decryptWithKeys(container, *keys.value());
}

} // namespace pt::PasswordEncryption
