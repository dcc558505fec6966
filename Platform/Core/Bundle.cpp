#include "Platform/Core/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>

namespace pt {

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
    const QString infoPath = m_files.value(QStringLiteral("Info.json"));
    if (infoPath.isEmpty())
        return;
    QFile info(infoPath);
    if (info.open(QIODevice::ReadOnly))
        m_info = QJsonDocument::fromJson(info.readAll()).object();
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
