#pragma once

#include <QHash>
#include <QString>

namespace pt {
class Bundle;
}

// Screen texts by dotted keys ("login.login_screen.unsuccessful.alert.title"). A key is
// looked up in the bundle's string table named after the application's display name
// ("CFBundleDisplayName"), then in the table "Common"; a key missing from both shows as
// itself, so a forgotten text is visible on screen instead of blank.
//
// A string table is the bundle file "<table>.strings.json": one JSON object mapping each
// key to its text (entries that are not texts are ignored). Tables are read once, when the
// service is built, and never change afterwards, so lookups are safe from any thread.
class PTTranslationService
{
public:
    static inline const QString CommonTableName = QStringLiteral("Common");
    static inline const QString TableFileType = QStringLiteral("strings.json");

    // Built on first use from the main bundle.
    static PTTranslationService &shared();

    // A service over any bundle (tests use a folder of their own).
    PTTranslationService(const pt::Bundle &bundle, const QString &applicationName);

    QString applicationName() const { return m_applicationName; }

    // The translated text, or the key itself. The default value and the table name are
    // accepted for the callers' sake but not used: the lookup order is fixed.
    QString localizedStringForKeyValueTable(const QString &key, const QString &value = {},
                                            const QString &table = {}) const;

    // Shorthand for shared().localizedStringForKeyValueTable(key).
    static QString translate(const QString &key);

private:
    using Table = QHash<QString, QString>;
    static Table loadTable(const pt::Bundle &bundle, const QString &name);
    // The table's text for the key, or the key itself when the table lacks it.
    static QString lookUp(const Table &table, const QString &key);

    const QString m_applicationName;
    const Table m_applicationTable;
    const Table m_commonTable;
};
