#pragma once

#include "Platform/Security/SecureStore.h"

// A keychain that cannot be read or written, as before the first unlock after a restart.
class UnreadableSecureStore : public pt::SecureStore
{
public:
    pt::Result<std::optional<QByteArray>> read(const QString &, const QString &) override
    {
        return pt::Error{pt::SecureStoreError::domain, pt::SecureStoreError::Unreadable,
                         QStringLiteral("locked")};
    }
    std::optional<pt::Error> write(const QString &, const QString &, const QByteArray &) override
    {
        return pt::Error{pt::SecureStoreError::domain, pt::SecureStoreError::WriteFailed,
                         QStringLiteral("locked")};
    }
    std::optional<pt::Error> remove(const QString &, const QString &) override
    {
        return std::nullopt;
    }
};

// Swaps the process's keychain for the scope of a test.
class ScopedSecureStore
{
public:
    explicit ScopedSecureStore(std::shared_ptr<pt::SecureStore> store)
    {
        pt::SecureStore::setStandard(std::move(store));
    }
    ~ScopedSecureStore() { pt::SecureStore::setStandard(nullptr); }
    ScopedSecureStore(const ScopedSecureStore &) = delete;
    ScopedSecureStore &operator=(const ScopedSecureStore &) = delete;
};
