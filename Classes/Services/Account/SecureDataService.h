#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Encrypts the member's authentication token before it is stored and decrypts it for each
// request. The password is a random text kept in the secure store (the keychain), so a copied
// database is useless without it. Safe to use from any thread.
class SecureDataService
{
public:
    // The keychain item holding the password text: the same fixed name in every installation,
    // under the application's bundle identifier as service.
    static inline const QString ItemName = QStringLiteral("3f9c2e7a51d84b06a7e1c5d9024b8f63");

    static SecureDataService &shared();

    // The container for the text; nothing when there is no password text or encryption fails.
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
    // Creates the password text when the store reads fine and holds none. A store that cannot
    // be read is left alone: replacing its item would orphan every stored token.
    void _inspectAndInitialiseKeychain() const;

    static QString serviceName();

private:
    SecureDataService();
};
