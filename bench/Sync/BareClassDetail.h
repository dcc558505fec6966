#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <memory>

struct sqlite3;

namespace pt::bench {

// The floor of a class detail sync's storing: the rows the engine writes for a class detail
// (the class, its routines with their guides, exercises and exercise columns), inserted with
// prepared statements (prepared by the first insert, as the engine prepares its own in its first
// save into a new store) in one transaction, into a file with the application's schema and the
// record layer's page cache. Like the engine, the transaction also removes the class's stored
// rows that the detail no longer lists, one statement per table.
class BareClassDetailStore
{
public:
    explicit BareClassDetailStore(const QByteArray &path);
    ~BareClassDetailStore();
    BareClassDetailStore(const BareClassDetailStore &) = delete;
    BareClassDetailStore &operator=(const BareClassDetailStore &) = delete;

    bool isOpen() const { return m_db != nullptr; }
    // The detail as the server sends it (the envelope's "response"); answers whether every
    // row went in and the transaction committed. Returns the number of rows through `rows`.
    bool insert(const QJsonObject &detail, int *rows = nullptr);

private:
    struct Statements;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<Statements> m_statements;
};

} // namespace pt::bench
