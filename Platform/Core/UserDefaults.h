#pragma once

#include <QString>
#include <QStringList>
#include <QMap>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <mutex>
#include <optional>

class QSettings;

namespace pt {

// The application's user defaults: an INI file in the home folder, written through at once
// (every write is synchronised to disk before it returns). The file follows the current home
// folder, so a test that sets a fresh home starts from empty defaults.
//
// Reads come from a copy in memory of what the file holds, so a read never waits while a write
// on another thread waits for the disk: it sees the values as they were before that write
// until the write has reached the file.
//
// A file that cannot be used safely (a link or another user's file in its place) is left
// alone: every option reads as unset and every write answers false, with one warning.
//
// INI keeps plain values as text: read them back through boolValue/intValue/stringList rather
// than comparing variants.
class UserDefaults
{
public:
    static UserDefaults &standard();
    static QString fileName(); // "UserDefaults.ini" in AppPaths::home()

    QVariant value(const QString &key, const QVariant &defaultValue = {}) const;
    bool contains(const QString &key) const;
    bool boolValue(const QString &key) const;
    qint64 intValue(const QString &key, qint64 defaultValue = 0) const;
    QStringList stringList(const QString &key) const;

    // Answer whether the change reached the file. One that cannot (a full disk, a read-only
    // folder) is logged and undone in memory too, so that readers see what the file holds.
    bool setValue(const QString &key, const QVariant &value);
    // Several keys written together, all or none: one synchronisation to disk instead of one
    // per key.
    bool setValues(const QVariantMap &values);
    bool remove(const QString &key);

    UserDefaults();
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

private:
    // The settings over the current file; null when the file cannot be used (a link or
    // another user's file in its place), which is reported once per file. A new settings object
    // (another file, or the same one read afresh) also renews the copy readers see.
    QSettings *settingsLocked() const;
    // The values of the current file as readers see them: taken from the copy when it is of
    // the current file, loaded (waiting for a write under way) when the home folder changed.
    QVariantMap currentValues() const;
    void publishLocked(const QString &file, const QSettings *settings) const;
    // Writes the change through; on failure puts the key back as it was. Locked.
    // Each key's new value, or nothing to remove it.
    using Changes = QMap<QString, std::optional<QVariant>>;
    bool writeLocked(const Changes &changes);

    mutable std::mutex m_mutex; // guards m_settings and m_refusedFile (QSettings is not
                                // thread-safe), held by a write while the disk syncs; any thread
    mutable std::unique_ptr<QSettings> m_settings;
    mutable QString m_refusedFile;

    mutable std::mutex m_valuesMutex; // guards the two below, never held over file work; taken
                                      // after m_mutex when both are; any thread
    mutable QString m_valuesFile;     // the file m_values holds; empty before the first read
    mutable QVariantMap m_values;
};

} // namespace pt
