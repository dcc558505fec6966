#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace pt {

// Generic-password items by service and account name, the application's keychain. Behind
// this interface so that a platform secret service can take the place of the file store.
// Implementations are safe to use from any thread.
class SecureStore
{
public:
    virtual ~SecureStore() = default;

    // The item's data, nothing when there is no such item, or an error when the store
    // cannot be read (the caller must not take that for "no item" and replace it).
    virtual Result<std::optional<QByteArray>> read(const QString &service,
                                                   const QString &account) = 0;
    // Adds the item or replaces its data.
    virtual std::optional<Error> write(const QString &service, const QString &account,
                                       const QByteArray &data) = 0;
    // Removing an item that is not there is not an error.
    virtual std::optional<Error> remove(const QString &service, const QString &account) = 0;

    // The process's store: a FileSecureStore in the application's home unless replaced.
    static std::shared_ptr<SecureStore> standard();
    static void setStandard(std::shared_ptr<SecureStore> store);
};

namespace SecureStoreError {
inline const QString domain = QStringLiteral("securestore");
enum Code { Unreadable = 1, Corrupt = 2, WriteFailed = 3 };
} // namespace SecureStoreError

} // namespace pt
