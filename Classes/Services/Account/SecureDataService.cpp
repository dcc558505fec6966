/*
 * Seals the authentication token with a password text kept in the secure store, under the bundle
 * identifier as service. The password is created on first use, and creation is serialised by one
 * mutex. Encryption retries that setup once if no password is found. Decryption does not retry,
 * because a newly created password could not open a container sealed with another. Both go through
 * the ContainerKeyCache, which sign-out and password replacement empty.
 */
#include "Services/Account/SecureDataService.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Security/Base64.h"
#include "Platform/Security/SecureRandom.h"
#include "Platform/Security/SecureStore.h"
#include "Services/Account/AccountLogging.h"

#include <mutex>

namespace {

// 16 bytes, which is 24 characters of Base64.
constexpr int kPasswordBytes = 16;

const pt::Error kNoPassword{QStringLiteral("account"), 1,
                            QStringLiteral("no token-encryption password")};

// Logs only the error's message and copies the error to out when out is given.
void report(const char *operation, pt::Error *out, const pt::Error &error)
{
    // The kind of failure only; never the data.
    qCWarning(lcAccount) << operation << error.message;
    if (out)
        *out = error;
}

// Only one thread creates the password text, so two first uses cannot write two.
std::mutex &creationMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

SecureDataService &SecureDataService::shared()
{
    // Built on first use. The constructor runs the secure-store check once per process, and C++
    // guarantees one-time initialisation of the static.
    static SecureDataService service;
    return service;
}

SecureDataService::SecureDataService()
{
    _inspectAndInitialiseKeychain();
}

QString SecureDataService::serviceName()
{
    return pt::Bundle::main().infoString(QStringLiteral("CFBundleIdentifier"));
}

std::optional<QString> SecureDataService::_getMaster() const
{
    const auto item = pt::SecureStore::standard()->read(serviceName(), ItemName);
    // The outer optional is empty when the read failed and the inner one when there is no item;
    // both, like empty data, give nothing.
    if (!item || !item.value() || item.value()->isEmpty())
        return std::nullopt;
    return QString::fromUtf8(*item.value());
}

bool SecureDataService::createMaster() const
{
    const auto bytes = pt::secureRandomBytes(kPasswordBytes);
    if (!bytes)
        return false;
    const QString password = pt::base64Encode(*bytes);
    // Keys of the old password open nothing any more.
    m_tokenKeys.forget();
    return !pt::SecureStore::standard()->write(serviceName(), ItemName, password.toUtf8());
}

void SecureDataService::forgetTokenKeys() const
{
    m_tokenKeys.forget();
}

void SecureDataService::_inspectAndInitialiseKeychain() const
{
    // Without this lock, two threads that both find no item could each write a different password.
    std::lock_guard lock(creationMutex());
    const auto item = pt::SecureStore::standard()->read(serviceName(), ItemName);
    // Unreadable is left alone rather than overwritten.
    if (!item) {
        qCWarning(lcAccount) << "secure store unreadable; token-encryption password not created";
        return;
    }
    // The result of createMaster is not checked here; a later encryption finds no password and
    // tries again.
    if (!item.value() || item.value()->isEmpty())
        createMaster();
}

std::optional<QByteArray> SecureDataService::encryptPlaintextError(const QString &plaintext,
                                                                   pt::Error *error) const
{
    auto password = _getMaster();
    if (!password) {
        // The store may have been unreadable when the service was built, or the application's
        // home has changed since: try once more to set it up rather than fail for the process.
        _inspectAndInitialiseKeychain();
        password = _getMaster();
    }
    if (!password) {
        report("token encryption:", error, kNoPassword);
        return std::nullopt;
    }
    // Seals with the cached keys and keeps them for the decryptions that follow.
    auto container = m_tokenKeys.encrypt(plaintext.toUtf8(), *password);
    if (!container) {
        report("token encryption:", error, container.error());
        return std::nullopt;
    }
    return std::move(container).value();
}

std::optional<QString> SecureDataService::decryptPlaintextError(const QByteArray &container,
                                                                pt::Error *error) const
{
    // An empty container is a signed-out account, not a failure, so nothing is reported.
    if (container.isEmpty())
        return std::nullopt;
    // No retry here: a password created now could not open a token sealed with an earlier one.
    const auto password = _getMaster();
    if (!password) {
        report("token decryption:", error, kNoPassword);
        return std::nullopt;
    }
    const auto plaintext = m_tokenKeys.decrypt(container, *password);
    if (!plaintext) {
        report("token decryption:", error, plaintext.error());
        return std::nullopt;
    }
    return QString::fromUtf8(plaintext.value());
}
