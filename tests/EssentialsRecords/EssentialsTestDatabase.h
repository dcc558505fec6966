#pragma once

#include "Platform/Storage/Database.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Storage/StorageService.h"
#include "Support/DiskFaults.h"
#include "Support/TestSupport.h"

#include <QString>
#include <optional>

// The application's database with its real schema in a fresh data home, and raw reads of what
// the records wrote.
class EssentialsTestDatabase
{
public:
    EssentialsTestDatabase() { m_opened = StorageService().open(); }
    // On a small disk of its own (see DiskFaults.h); not open when it cannot be mounted.
    explicit EssentialsTestDatabase(qint64 diskBytes) : m_home(diskBytes)
    {
        m_opened = m_home.disk()->isMounted() && StorageService().open();
    }
    pt::test::SmallDisk *disk() const { return m_home.disk(); }

    static int pageCount()
    {
        int count = -1;
        pt::RecordStore::inDatabase([&](pt::Database &db) {
            pt::SqlStatement statement = db.prepare(QStringLiteral("PRAGMA page_count"));
            if (statement.step() == pt::SqlStatement::Step::Row)
                count = statement.value(0).toInt();
        });
        return count;
    }
    ~EssentialsTestDatabase() { StorageService::close(); }
    bool isOpen() const { return m_opened; }

    // The stored text of one column of the row with the key; nothing for NULL or no row.
    static std::optional<QString> rawText(const QString &table, const QString &column,
                                          const QString &key)
    {
        std::optional<QString> text;
        pt::RecordStore::inDatabase([&](pt::Database &db) {
            pt::SqlStatement statement =
                db.prepare(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE identifier = ?")
                               .arg(column, table));
            statement.bind({key});
            if (statement.step() == pt::SqlStatement::Step::Row && statement.value(0).isValid())
                text = statement.value(0).toString();
        });
        return text;
    }

    static int rowCount(const QString &table)
    {
        int count = -1;
        pt::RecordStore::inDatabase([&](pt::Database &db) {
            pt::SqlStatement statement =
                db.prepare(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
            if (statement.step() == pt::SqlStatement::Step::Row)
                count = statement.value(0).toInt();
        });
        return count;
    }

    static bool execute(const QString &sql, const QVariantList &arguments = {})
    {
        bool ok = false;
        pt::RecordStore::inDatabase([&](pt::Database &db) { ok = db.execute(sql, arguments); });
        return ok;
    }

private:
    pt::test::TempHome m_home;
    bool m_opened = false;
};
