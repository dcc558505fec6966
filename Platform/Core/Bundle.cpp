#include "Platform/Core/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBundle, "pt.bundle")

namespace pt {

namespace {

const QString kInfoFile = QStringLiteral("Info.json");
// The information entries the application reads as text.
const char *const kInfoTextKeys[] = {"CFBundleDisplayName", "CFBundleIdentifier",
                                     "CFBundleShortVersionString", "CFBundleVersion",
                                     "PT_BUILD_TYPE"};

Error bundleError(Bundle::JsonFileError code, const QString &message)
{
    return Error{QStringLiteral("bundle"), int(code), message};
}

Result<QJsonObject> parseJsonObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return bundleError(Bundle::Unreadable, file.errorString());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return bundleError(Bundle::NotJson, QStringLiteral("not JSON (%1 at byte %2)")
                                                .arg(parseError.errorString())
                                                .arg(parseError.offset));
    }
    if (!document.isObject())
        return bundleError(Bundle::NotAnObject, QStringLiteral("its top level is not an object"));
    return document.object();
}

} // namespace

Bundle &Bundle::main()
{
    static Bundle bundle;
    return bundle;
}

void Bundle::setRoot(const QString &dir)
{
    std::lock_guard lock(m_mutex);
    m_root = QDir(dir).absolutePath();
    indexLocked();
}

QString Bundle::root() const
{
    std::lock_guard lock(m_mutex);
    return m_root;
}

void Bundle::indexLocked()
{
    m_files.clear();
    m_info = {};
    QStringList paths;
    QDirIterator it(m_root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    // Sorted so that a name present twice resolves the same way on every machine,
    // shallower paths first.
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        const auto da = a.count(QLatin1Char('/')), db = b.count(QLatin1Char('/'));
        return da != db ? da < db : a < b;
    });
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        if (!m_files.contains(name))
            m_files.insert(name, path);
    }
    const QString infoPath = m_files.value(kInfoFile);
    if (infoPath.isEmpty()) {
        logUnreadable(kInfoFile, QStringLiteral("it is missing"));
        return;
    }
    auto info = parseJsonObject(infoPath);
    if (!info) {
        logUnreadable(kInfoFile, info.error().message);
        return;
    }
    m_info = std::move(info).value();
    for (const char *key : kInfoTextKeys) {
        const QJsonValue value = m_info.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isString())
            logUnreadable(kInfoFile, QStringLiteral("%1 is not text").arg(QLatin1String(key)));
    }
}

QString Bundle::pathForResource(const QString &name, const QString &type) const
{
    std::lock_guard lock(m_mutex);
    const QString file = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    return m_files.value(file);
}

std::optional<QByteArray> Bundle::dataForResource(const QString &name, const QString &type) const
{
    const QString path = pathForResource(name, type);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

Result<QJsonObject> Bundle::jsonObjectForResource(const QString &name, const QString &type) const
{
    const QString path = pathForResource(name, type);
    if (path.isEmpty())
        return bundleError(Missing, QStringLiteral("it is missing"));
    return parseJsonObject(path);
}

void Bundle::logUnreadable(const QString &fileName, const QString &reason)
{
    qCWarning(lcBundle).noquote()
        << QStringLiteral("Bundle file \"%1\" cannot be read: %2").arg(fileName, reason);
}

QVariant Bundle::infoValue(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_info.constFind(key);
    return it == m_info.constEnd() ? QVariant() : it->toVariant();
}

void Bundle::setInfoValue(const QString &key, const QVariant &value)
{
    std::lock_guard lock(m_mutex);
    m_info.insert(key, QJsonValue::fromVariant(value));
}

} // namespace pt
