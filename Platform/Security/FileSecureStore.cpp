#include "Platform/Security/FileSecureStore.h"

#include "Platform/Core/AppPaths.h"
#include "Platform/Core/PrivateFiles.h"
#include "Platform/Security/SecurityLogging.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <mutex>

namespace pt {

namespace {

// Serialises read-modify-write cycles of every file store in the process; any thread.
std::mutex g_fileMutex;

const QLatin1String kItems("items");
const QLatin1String kService("service");
const QLatin1String kAccount("account");
const QLatin1String kData("data");

Error storeError(SecureStoreError::Code code, const QString &message)
{
    return Error{SecureStoreError::domain, code, message};
}

// The items of the file; an empty list when there is no file yet. A link or another user's
// file in its place is unreadable: its items are not ours.
Result<QJsonArray> loadItems(const QString &path)
{
    const auto contents = PrivateFiles::readFile(path);
    if (!contents) {
        return storeError(SecureStoreError::Unreadable,
                          QStringLiteral("cannot open store: %1").arg(contents.error().message));
    }
    if (!contents.value())
        return QJsonArray{};
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(*contents.value(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return storeError(SecureStoreError::Corrupt, QStringLiteral("store is not valid JSON"));
    return document.object().value(kItems).toArray();
}

qsizetype indexOf(const QJsonArray &items, const QString &service, const QString &account)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        if (item.value(kService).toString() == service &&
            item.value(kAccount).toString() == account)
            return i;
    }
    return -1;
}

std::optional<Error> saveItems(const QString &path, const QJsonArray &items)
{
    AppPaths::ensureDirectory(QFileInfo(path).absolutePath());
    // Written to a new owner-only file and renamed into place: the secret is never in a file
    // others can read, nor written through a link.
    const QJsonObject root{{QStringLiteral("version"), 1}, {kItems, items}};
    if (const auto failure =
            PrivateFiles::writeFile(path, QJsonDocument(root).toJson(QJsonDocument::Compact))) {
        return storeError(SecureStoreError::WriteFailed,
                          QStringLiteral("cannot write store: %1").arg(failure->message));
    }
    return std::nullopt;
}

} // namespace

FileSecureStore::FileSecureStore(QString path) : m_path(std::move(path)) {}

QString FileSecureStore::path() const
{
    if (!m_path.isEmpty())
        return m_path;
    return AppPaths::home() + QStringLiteral("/secure-store.json");
}

Result<std::optional<QByteArray>> FileSecureStore::read(const QString &service,
                                                        const QString &account)
{
    std::lock_guard lock(g_fileMutex);
    const auto items = loadItems(path());
    if (!items.ok()) {
        qCWarning(lcSecurity) << "secure store unreadable:" << items.error().message;
        return items.error();
    }
    const qsizetype index = indexOf(items.value(), service, account);
    if (index < 0)
        return std::optional<QByteArray>{};
    const QString encoded = items.value().at(index).toObject().value(kData).toString();
    return std::optional<QByteArray>{QByteArray::fromBase64(encoded.toLatin1())};
}

std::optional<Error> FileSecureStore::write(const QString &service, const QString &account,
                                            const QByteArray &data)
{
    std::lock_guard lock(g_fileMutex);
    const QString file = path();
    auto items = loadItems(file);
    if (!items.ok()) {
        // Refuse to overwrite: other items may still be recoverable from the file.
        qCWarning(lcSecurity) << "secure store not written:" << items.error().message;
        return items.error();
    }
    QJsonArray updated = items.value();
    const QJsonObject item{
        {kService, service}, {kAccount, account}, {kData, QString::fromLatin1(data.toBase64())}};
    const qsizetype index = indexOf(updated, service, account);
    if (index < 0)
        updated.append(item);
    else
        updated.replace(index, item);
    auto error = saveItems(file, updated);
    if (error)
        qCWarning(lcSecurity) << "secure store not written:" << error->message;
    return error;
}

std::optional<Error> FileSecureStore::remove(const QString &service, const QString &account)
{
    std::lock_guard lock(g_fileMutex);
    const QString file = path();
    auto items = loadItems(file);
    if (!items.ok())
        return items.error();
    QJsonArray updated = items.value();
    // Every copy: a file that holds the item twice would otherwise hand back the second one,
    // the secret that was just removed, at the next read.
    const qsizetype before = updated.size();
    for (qsizetype index = indexOf(updated, service, account); index >= 0;
         index = indexOf(updated, service, account))
        updated.removeAt(index);
    if (updated.size() == before)
        return std::nullopt;
    return saveItems(file, updated);
}

} // namespace pt
