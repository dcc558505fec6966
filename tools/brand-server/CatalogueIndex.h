#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <memory>
#include <mutex>
#include <vector>

namespace pt::brandserver {

class Fixtures;

// The Essentials catalogue as the routes answer it: the class summaries kept sorted by update
// time and by release date, and the class details by id. Built once per catalogue, so that a
// page costs a binary search and the page itself, not a sort of the whole catalogue.
class CatalogueIndex
{
public:
    // {"classes": [class detail, ...], "archived": [class summary, ...]}
    explicit CatalogueIndex(const QJsonObject &catalogue);

    // "newer": the summaries updated at or after `offset`, oldest update first; "older": those
    // released at or before it, newest release first. Entries of one date keep the catalogue's
    // order. A negative limit gives everything.
    QJsonArray updatedSince(const QDateTime &offset, int limit) const;
    QJsonArray releasedUntil(const QDateTime &offset, int limit) const;

    // The class detail, or an empty object when the catalogue has no class of that id.
    QJsonObject detail(const QString &identifier) const;
    const QJsonArray &archived() const { return m_archived; }

    // A date of the catalogue's text, in UTC; invalid when it is not ISO 8601.
    static QDateTime dateOf(const QJsonValue &value);

private:
    struct Entry
    {
        QDateTime date;
        QJsonObject summary;
    };
    std::vector<Entry> m_byUpdate;  // ascending
    std::vector<Entry> m_byRelease; // descending
    QHash<QString, QJsonObject> m_details;
    QJsonArray m_archived;
};

// The index of the "essentials" fixture as it stands, built again only when a test replaces the
// fixture; without that fixture, of the generated demo catalogue. Any server thread.
class CatalogueIndexCache
{
public:
    explicit CatalogueIndexCache(const Fixtures &fixtures) : m_fixtures(fixtures) {}
    std::shared_ptr<const CatalogueIndex> current();

private:
    const Fixtures &m_fixtures;
    std::mutex m_mutex; // guards the two below; the server's request threads
    quint64 m_revision = 0;
    std::shared_ptr<const CatalogueIndex> m_index;
};

} // namespace pt::brandserver
