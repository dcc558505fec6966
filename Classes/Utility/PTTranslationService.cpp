/*
 * Loads two fixed key-to-text tables from the bundle when built, one named after the application
 * and one called Common, and answers lookups from them in that order. The shared instance is a
 * function-local static, so it is built once, on first use, from the main bundle.
 */
#include "Utility/PTTranslationService.h"

#include "Platform/Core/Bundle.h"
#include "Utility/UtilityLogging.h"

#include <QJsonDocument>
#include <QJsonObject>

PTTranslationService &PTTranslationService::shared()
{
    static PTTranslationService service(
        pt::Bundle::main(), pt::Bundle::main().infoString(QStringLiteral("CFBundleDisplayName")));
    return service;
}

PTTranslationService::PTTranslationService(const pt::Bundle &bundle, const QString &applicationName)
    : m_applicationName(applicationName), m_applicationTable(loadTable(bundle, applicationName)),
      m_commonTable(loadTable(bundle, CommonTableName))
{
}

QString PTTranslationService::localizedStringForKeyValueTable(const QString &key,
                                                              const QString &value,
                                                              const QString &table) const
{
    // Example: if the application table maps "a.b" to "Go", the answer is "Go". If "a.b" is absent
    // there, or maps to "a.b", the common table is asked, and when that lacks it too, "a.b" itself
    // comes back.
    Q_UNUSED(value)
    Q_UNUSED(table)
    const QString first = lookUp(m_applicationTable, key);
    // A text equal to its key counts as missing, so an application table may leave a key
    // untranslated and still get the common text.
    if (first == key)
        return lookUp(m_commonTable, key);
    return first;
}

QString PTTranslationService::translate(const QString &key)
{
    return shared().localizedStringForKeyValueTable(key);
}

PTTranslationService::Table PTTranslationService::loadTable(const pt::Bundle &bundle,
                                                            const QString &name)
{
    Table table;
    // An empty name, such as a missing display name, gives an empty table without touching the
    // bundle; a missing resource file does the same.
    if (name.isEmpty())
        return table;
    const auto data = bundle.dataForResource(name, TableFileType);
    if (!data)
        return table;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    // Unreadable JSON, or JSON that is not an object, is logged and yields an empty table, so
    // every key falls through.
    if (!document.isObject()) {
        qCWarning(lcUtility) << "String table" << name
                             << "is not a JSON object:" << error.errorString();
        return table;
    }
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Numbers, arrays, objects and nulls are skipped, so such keys fall through to the next
        // table or to the key.
        if (it->isString())
            table.insert(it.key(), it->toString());
    }
    return table;
}

QString PTTranslationService::lookUp(const Table &table, const QString &key)
{
    return table.value(key, key);
}
