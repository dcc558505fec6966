/*
 * Builds and opens the versioned password container: PBKDF2 turns the password and each salt into
 * a key, AES-256-CBC seals the plaintext, and HMAC-SHA256 authenticates everything before it.
 * encrypt and decrypt each run the costly derivation and then the cheap keyed step, while the
 * derive and WithKeys functions expose those halves for reuse. Keys live in shared ContainerKeys
 * objects that wipe themselves, and only the two derive functions write them. Every primitive
 * comes from the crypto module table, and a missing table becomes a failure, not a crash.
 */
#include "Platform/Security/PasswordEncryption.h"

#include "Platform/Security/CryptoPrimitives.h"
#include "Platform/Security/SecureRandom.h"
#include "Platform/Security/SecurityLogging.h"

#include <atomic>

namespace pt::PasswordEncryption {

namespace {

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// The message is a fixed literal, so the same text goes to the log and into the Error.
Error failure(ErrorCode code, const char *what)
{
    // Only the kind of failure: the inputs are secrets.
    qCWarning(lcSecurity) << "password encryption:" << what;
    return Error{errorDomain, code, QString::fromLatin1(what)};
}

// Counts key pairs as they are derived; read by tests on any thread.
std::atomic<quint64> derivations{0};

// Fills all keySize bytes of the key; a missing module or a PBKDF2 failure answers false.
bool deriveKey(const QByteArray &password, const QByteArray &salt, ContainerKeys::Key &key)
{
    const CryptoPrimitives *crypto = cryptoPrimitives();
    return crypto &&
           crypto->pbkdf2HmacSha1(password.constData(), int(password.size()), bytes(salt),
                                  int(salt.size()), pbkdf2Rounds, key.data(), keySize) == 1;
}

QByteArray hmacSha256(const ContainerKeys::Key &key, const QByteArray &data)
{
    const CryptoPrimitives *crypto = cryptoPrimitives();
    // An empty result marks failure, which callers test with isEmpty; a real MAC is always
    // hmacSize bytes.
    QByteArray mac(hmacSize, '\0');
    if (!crypto || crypto->hmacSha256(key.data(), keySize, bytes(data), size_t(data.size()),
                                      reinterpret_cast<unsigned char *>(mac.data())) != 1)
        return {};
    return mac;
}

// Whether the container's trailing HMAC is the one the key makes of the rest (constant time).
bool authentic(const QByteArray &container, const ContainerKeys::Key &hmacKey)
{
    // The MAC covers every byte before the last hmacSize. checkContainer runs first at both call
    // sites, so the subtraction cannot go negative.
    const QByteArray expected = hmacSha256(hmacKey, container.left(container.size() - hmacSize));
    return !expected.isEmpty() &&
           equalInConstantTime(expected.constData(),
                               container.constData() + container.size() - hmacSize, hmacSize);
}

// The format's own checks, before any key is looked at; nothing when the container may be
// opened.
std::optional<Error> checkContainer(const QByteArray &container)
{
    // The shortest container holds one cipher block: 34 + 16 + 32 bytes.
    if (container.size() < headerSize + ivSize + hmacSize)
        return failure(TooShort, "container too short");
    // A container starting with bytes 3 and 1 passes; version 2 or options 0 fails as
    // UnknownFormat.
    if (quint8(container.at(0)) != formatVersion || quint8(container.at(1)) != passwordOptions)
        return failure(UnknownFormat, "unknown container format");
    // Between the 34-byte header and the 32-byte MAC lies only ciphertext in whole 16-byte blocks;
    // a 90-byte container leaves 24 and is refused.
    if ((container.size() - headerSize - hmacSize) % ivSize != 0)
        return failure(TooShort, "ciphertext is not whole blocks");
    return std::nullopt;
}

// Runs AES-256-CBC with PKCS#7 padding in one direction; nothing on failure.
std::optional<QByteArray> aes256Cbc(bool encrypting, const ContainerKeys::Key &key,
                                    const QByteArray &iv, const unsigned char *input, int inputSize)
{
    const CryptoPrimitives *crypto = cryptoPrimitives();
    if (!crypto)
        return std::nullopt;
    // One extra block of room, as the primitive requires for padding; the size actually written
    // then trims the buffer.
    QByteArray output(inputSize + ivSize, Qt::Uninitialized);
    int written = 0;
    if (crypto->aes256Cbc(encrypting ? 1 : 0, key.data(), bytes(iv), input, inputSize,
                          reinterpret_cast<unsigned char *>(output.data()), &written) != 1)
        return std::nullopt;
    output.resize(written);
    return output;
}

} // namespace

ContainerKeys::ContainerKeys(QByteArray encryptionSalt, QByteArray hmacSalt)
    : m_encryptionSalt(std::move(encryptionSalt)), m_hmacSalt(std::move(hmacSalt))
{
}

ContainerKeys::~ContainerKeys()
{
    // Both keys are wiped even if derivation never filled them; the salts travel in the clear
    // inside the container.
    wipeBytes(m_encryptionKey.data(), m_encryptionKey.size());
    wipeBytes(m_hmacKey.data(), m_hmacKey.size());
}

quint64 keyDerivationCount()
{
    return derivations.load();
}

Result<SharedContainerKeys> deriveKeys(const QString &password, const QByteArray &encryptionSalt,
                                       const QByteArray &hmacSalt)
{
    // Both checks come before the counter and PBKDF2, so a refused input costs no derivation.
    if (password.isEmpty())
        return failure(EmptyPassword, "empty password");
    if (encryptionSalt.size() != saltSize || hmacSalt.size() != saltSize)
        return failure(CipherFailed, "bad salt size");
    // Counted per attempt, before derivation, so a failed derivation still counts.
    ++derivations;
    QByteArray passwordBytes = password.toUtf8();
    // Keys are filled in place through friendship and then handed out only as a pointer to const.
    auto keys = std::make_shared<ContainerKeys>(encryptionSalt, hmacSalt);
    const bool derived = deriveKey(passwordBytes, encryptionSalt, keys->m_encryptionKey) &&
                         deriveKey(passwordBytes, hmacSalt, keys->m_hmacKey);
    wipeBytes(passwordBytes.data(), size_t(passwordBytes.size()));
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
    // Salts are read at offsets 2 and 10, the layout checkContainer has just vouched for.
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
    // Every branch falls through to here, so the password bytes are wiped before any return.
    wipeBytes(passwordBytes.data(), size_t(passwordBytes.size()));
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
    // For example, 5 plaintext bytes pad to 16 ciphertext bytes, giving 34 + 16 + 32 = 82 bytes.
    container.reserve(headerSize + ciphertext->size() + hmacSize);
    container.append(char(formatVersion));
    container.append(char(passwordOptions));
    container.append(keys.encryptionSalt());
    container.append(keys.hmacSalt());
    container.append(iv);
    container.append(*ciphertext);
    // The MAC is taken over header and ciphertext before it is appended, exactly the span
    // authentic recomputes on opening.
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
    // Salts are compared before the HMAC, so keys of another container are reported as ForeignKeys
    // rather than HmacMismatch.
    if (container.mid(2, saltSize) != keys.encryptionSalt() ||
        container.mid(2 + saltSize, saltSize) != keys.hmacSalt())
        return failure(ForeignKeys, "keys of another container");

    // Authenticate first: no byte of a forged ciphertext reaches the cipher.
    if (!authentic(container, keys.hmacKey()))
        return failure(HmacMismatch, "HMAC mismatch");

    const qsizetype ciphertextSize = container.size() - headerSize - hmacSize;
    // The vector follows the two salts at offset 18, and the ciphertext starts at 34.
    const QByteArray iv = container.mid(2 + 2 * saltSize, ivSize);
    auto plaintext = aes256Cbc(false, keys.encryptionKey(), iv, bytes(container) + headerSize,
                               int(ciphertextSize));
    // With the MAC already checked, a cipher failure here is reported as bad padding.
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
    // Checked before deriveKeys, so a bad vector is refused without spending a derivation.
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
    // All three draws happen before any is checked; a single failure refuses the whole encryption.
    const auto encryptionSalt = secureRandomBytes(saltSize);
    const auto hmacSalt = secureRandomBytes(saltSize);
    const auto iv = secureRandomBytes(ivSize);
    if (!encryptionSalt || !hmacSalt || !iv)
        return failure(RandomFailed, "no random bytes");
    return encryptWith(plaintext, password, *encryptionSalt, *hmacSalt, *iv);
}

Result<QByteArray> decrypt(const QByteArray &container, const QString &password)
{
    // Derivation already authenticates the container; decryptWithKeys then repeats the format,
    // salt and HMAC checks on keys that passed them.
    const auto keys = deriveKeysForContainer(container, password);
    if (!keys)
        return keys.error();
    return decryptWithKeys(container, *keys.value());
}

} // namespace pt::PasswordEncryption
