#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Security/ContainerKeyCache.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Encrypts the member's authentication token before it is stored and decrypts it for each
// request. The password is a random text kept in the secure store (the keychain), so a copied
// database is useless without it. The keys of the stored token's container are derived once and
// kept in memory for the session: every request opens the token, and deriving them costs far
// more than the request. Safe to use from any thread.
class SecureDataService
{
public:
    // The keychain item holding the password text: the same fixed name in every installation,
    // under the application's bundle identifier as service.
    static inline const QString ItemName = QStringLiteral("3f9c2e7a51d84b06a7e1c5d9024b8f63");

    static SecureDataService &shared();

    // The container for the text; nothing when there is no password text or encryption fails.
    // Its keys are kept: the container is the token about to be stored.
    std::optional<QByteArray> encryptPlaintextError(const QString &plaintext,
                                                    pt::Error *error = nullptr) const;
    // The text from a container; nothing for no data, no password text, or a container that
    // does not authenticate or decrypt.
    std::optional<QString> decryptPlaintextError(const QByteArray &container,
                                                 pt::Error *error = nullptr) const;

    // The password text, or nothing when the item is missing or cannot be read.
    std::optional<QString> _getMaster() const;
    // Creates a new password text (16 random bytes in Base64) and stores it, replacing any.
    bool createMaster() const;
    // Drops the kept keys of the token's container (sign-out, a stored token cleared).
    void forgetTokenKeys() const;
    // Creates the password text when the store reads fine and holds none. A store that cannot
    // be read is left alone: replacing its item would orphan every stored token.
    void _inspectAndInitialiseKeychain() const;

    static QString serviceName();

private:
    SecureDataService();

    // Holds the keys of the last token sealed or opened; locked inside.
    mutable pt::ContainerKeyCache m_tokenKeys;
};
