#pragma once

#include "Platform/Security/SecureStore.h"

namespace pt {

// The keychain as one JSON file readable by the owner only (mode 0600). Every change
// rewrites the whole file atomically, so a crash leaves the old or the new contents, never
// a mix, and the file is never readable by others, not even while it is written.
class FileSecureStore : public SecureStore
{
public:
    // An empty path follows the application's home: <home>/secure-store.json, resolved on
    // every call so that a changed home takes effect.
    explicit FileSecureStore(QString path = {});

    QString path() const;

    Result<std::optional<QByteArray>> read(const QString &service, const QString &account) override;
    std::optional<Error> write(const QString &service, const QString &account,
                               const QByteArray &data) override;
    std::optional<Error> remove(const QString &service, const QString &account) override;

private:
    const QString m_path;
};

} // namespace pt
