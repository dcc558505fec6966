/*
 * Helpers for membership tests that inspect storage from outside the record layer. columnValues
 * queries SQL directly. RecordNoticeLog turns notifications from the default notification center
 * into text entries, and jsonBytes writes an object as compact JSON for scripted replies.
 */
#pragma once

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Storage/RecordNotifications.h"
#include "Platform/Storage/RecordStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <vector>

namespace pt::test {

// The values of one column, in insertion order, read straight from the database (not through
// the record layer's live instances).
inline QStringList columnValues(const QString &table, const QString &column)
{
    QStringList values;
    // Table and column are quoted and spliced in with arg(), not bound, so they must be plain
    // identifiers; every value comes back as text.
    RecordStore::inDatabase([&](Database &db) {
        SqlStatement statement = db.prepare(
            QStringLiteral("SELECT \"%1\" FROM \"%2\" ORDER BY rowid").arg(column, table));
        while (statement.step() == SqlStatement::Step::Row)
            values.append(statement.value(0).toString());
    });
    return values;
}

// Record notices as "Kind:Class" entries ("Delete:Subscription"), in the order posted.
class RecordNoticeLog
{
public:
    RecordNoticeLog()
    {
        const std::pair<QString, QString> kinds[] = {
            {RecordInsertNotification, QStringLiteral("Insert")},
            {RecordUpdateNotification, QStringLiteral("Update")},
            {RecordDeleteNotification, QStringLiteral("Delete")},
            {RecordAnyChangeNotification, QStringLiteral("Any")},
        };
        for (const auto &[name, kind] : kinds) {
            // Observers are held in m_observers for the log's lifetime; each appends its kind and
            // the notice's object as text.
            m_observers.push_back(NotificationCenter::defaultCenter().addObserver(
                name, [this, kind = kind](const Notification &notice) {
                    m_entries.append(kind + QLatin1Char(':') + notice.object.toString());
                }));
        }
    }

    QStringList entries() const { return m_entries; }
    QStringList entriesFor(const QString &recordClass) const
    {
        QStringList matching;
        for (const QString &entry : m_entries) {
            // The colon is part of the suffix, so entriesFor("Subscription") skips
            // Insert:SubscriptionCheck.
            if (entry.endsWith(QLatin1Char(':') + recordClass))
                matching.append(entry);
        }
        return matching;
    }

private:
    std::vector<NotificationObserver> m_observers;
    QStringList m_entries;
};

inline QByteArray jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace pt::test
