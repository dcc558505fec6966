#include "Platform/Core/UserDefaults.h"

#include "Platform/Core/AppPaths.h"
#include "Platform/Core/Logging.h"
#include "Platform/Core/PrivateFiles.h"

#include <QDir>
#include <QSettings>

namespace pt {

UserDefaults::UserDefaults() = default;
UserDefaults::~UserDefaults() = default;

UserDefaults &UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

QString UserDefaults::fileName()
{
    return QDir(AppPaths::home()).filePath(QStringLiteral("UserDefaults.ini"));
}

QSettings *UserDefaults::settingsLocked() const
{
    const QString path = fileName();
    if (m_settings && m_settings->fileName() == path)
        return m_settings.get();
    if (path == m_refusedFile)
        return nullptr;
    m_settings.reset();
    AppPaths::ensureDirectory(AppPaths::home());
    // QSettings rewrites the file through a temporary and keeps the mode it finds; it would
    // also write through a link in the file's place, to wherever the link points.
    if (const auto refused = PrivateFiles::prepareFile(path)) {
        qCWarning(lcCore).noquote()
            << QStringLiteral("The options file %1 cannot be used: %2; options read as unset "
                              "and are not stored")
                   .arg(path, refused->message);
        m_refusedFile = path;
        publishLocked(path, nullptr);
        return nullptr;
    }
    m_refusedFile.clear();
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // QSettings reads a section when first asked for it, and an error met there (a key without
    // "=", a broken section name) stays with the object for good: a later sync() that parses
    // the rest before writing would report a write that reached the disk as failed. So every
    // section is read now, and after a damaged one a second object takes over; it shares the
    // file as read, without the error, and the next change writes the file whole without the
    // lines that could not be read.
    m_settings->allKeys();
    if (m_settings->status() == QSettings::FormatError) {
        qCWarning(lcCore).noquote()
            << QStringLiteral("The options file %1 has lines that cannot be read; they are "
                              "left out when an option is next stored")
                   .arg(path);
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    publishLocked(path, m_settings.get());
    return m_settings.get();
}

void UserDefaults::publishLocked(const QString &file, const QSettings *settings) const
{
    QVariantMap values;
    if (settings) {
        for (const QString &key : settings->allKeys())
            values.insert(key, settings->value(key));
    }
    std::lock_guard lock(m_valuesMutex);
    m_valuesFile = file;
    m_values = std::move(values);
}

QVariantMap UserDefaults::currentValues() const
{
    const QString path = fileName();
    {
        std::lock_guard lock(m_valuesMutex);
        if (m_valuesFile == path)
            return m_values;
    }
    // Another file than the copy's (the first read, or the home folder changed): reading it
    // waits for a write under way.
    std::lock_guard lock(m_mutex);
    settingsLocked();
    std::lock_guard valuesLock(m_valuesMutex);
    return m_valuesFile == path ? m_values : QVariantMap();
}

QVariant UserDefaults::value(const QString &key, const QVariant &defaultValue) const
{
    return currentValues().value(key, defaultValue);
}

bool UserDefaults::contains(const QString &key) const
{
    return currentValues().contains(key);
}

bool UserDefaults::boolValue(const QString &key) const
{
    return value(key, false).toBool();
}

qint64 UserDefaults::intValue(const QString &key, qint64 defaultValue) const
{
    bool ok = false;
    const qint64 v = value(key).toLongLong(&ok);
    return ok ? v : defaultValue;
}

QStringList UserDefaults::stringList(const QString &key) const
{
    // INI writes a one-element list as a plain value; toStringList() turns it back into a list.
    return value(key).toStringList();
}

bool UserDefaults::setValue(const QString &key, const QVariant &value)
{
    std::lock_guard lock(m_mutex);
    return writeLocked({{key, value}});
}

bool UserDefaults::setValues(const QVariantMap &values)
{
    if (values.isEmpty())
        return true;
    Changes changes;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        changes.insert(it.key(), it.value());
    std::lock_guard lock(m_mutex);
    return writeLocked(changes);
}

bool UserDefaults::remove(const QString &key)
{
    std::lock_guard lock(m_mutex);
    return writeLocked({{key, std::nullopt}});
}

bool UserDefaults::writeLocked(const Changes &changes)
{
    // QSettings keeps its first error for good, also one met while reading; a fresh one (over
    // the same file and the same values in memory) tells whether this write reaches the disk.
    if (m_settings && m_settings->status() != QSettings::NoError)
        m_settings.reset();
    QSettings *settings = settingsLocked();
    if (!settings)
        return false;
    Changes previous;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const QString &key = it.key();
        previous.insert(key, settings->contains(key) ? std::optional(settings->value(key))
                                                     : std::nullopt);
        it.value() ? settings->setValue(key, *it.value()) : settings->remove(key);
    }
    settings->sync();
    if (settings->status() == QSettings::NoError) {
        // Readers see the change only now that the file holds it.
        std::lock_guard lock(m_valuesMutex);
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            if (it.value())
                m_values.insert(it.key(), settings->value(it.key()));
            else
                m_values.remove(it.key());
        }
        return true;
    }
    const QStringList keys = changes.keys();
    qCWarning(lcCore).noquote() << QStringLiteral("The setting \"%1\" cannot be written to %2; "
                                                  "it keeps its stored value")
                                       .arg(keys.join(QStringLiteral("\", \"")),
                                            settings->fileName());
    for (auto it = previous.cbegin(); it != previous.cend(); ++it)
        it.value() ? settings->setValue(it.key(), *it.value()) : settings->remove(it.key());
    return false;
}

} // namespace pt
