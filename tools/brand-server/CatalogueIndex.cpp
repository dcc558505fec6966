/*
 * Builds sorted views of the Essentials catalogue so that the routes can page it by update or
 * release date with a binary search, and caches that index for each revision of the fixture. The
 * constructor turns each class detail into a summary entry for each readable date and keeps the
 * detail under its id; updatedSince and releasedUntil find where a page starts with lower_bound
 * and copy up to the limit through pageOf. CatalogueIndexCache::current rebuilds under its mutex
 * when the fixture's revision moves, and hands out a shared_ptr so that a reader keeps its index
 * while a rebuild replaces it.
 */
#include "tools/brand-server/CatalogueIndex.h"

#include "tools/brand-server/EssentialsCatalogue.h"
#include "tools/brand-server/Fixtures.h"

#include <algorithm>

namespace pt::brandserver {

namespace {

const QString kEssentials = QStringLiteral("essentials");

} // namespace

QDateTime CatalogueIndex::dateOf(const QJsonValue &value)
{
    const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODate);
    // An unreadable date becomes a null QDateTime, which callers test with isValid; toUTC lets
    // "+02:00" and "Z" times compare on one clock.
    return date.isValid() ? date.toUTC() : QDateTime();
}

CatalogueIndex::CatalogueIndex(const QJsonObject &catalogue)
    : m_archived(catalogue.value(QStringLiteral("archived")).toArray())
{
    const QJsonArray classes = catalogue.value(QStringLiteral("classes")).toArray();
    for (const QJsonValue &value : classes) {
        const QJsonObject detail = value.toObject();
        const QJsonObject summary = EssentialsCatalogue::summaryOf(detail);
        // A class without a readable date is in no page of that order, as before.
        if (const QDateTime updated = dateOf(detail.value(QStringLiteral("updated_at")));
            updated.isValid())
            m_byUpdate.push_back({updated, summary});
        if (const QDateTime released = dateOf(detail.value(QStringLiteral("release_date")));
            released.isValid())
            m_byRelease.push_back({released, summary});
        // A missing or non-integer id reads as 0, so such classes all share the key "0".
        const QString id = QString::number(detail.value(QStringLiteral("id")).toInteger());
        if (!m_details.contains(id)) // the first class of an id answers, as the list walk did
            m_details.insert(id, detail);
    }
    // Stable sorts keep the catalogue's order among classes of one date, as the header promises.
    std::stable_sort(m_byUpdate.begin(), m_byUpdate.end(),
                     [](const Entry &a, const Entry &b) { return a.date < b.date; });
    std::stable_sort(m_byRelease.begin(), m_byRelease.end(),
                     [](const Entry &a, const Entry &b) { return a.date > b.date; });
}

namespace {

template <typename Iterator> QJsonArray pageOf(Iterator first, Iterator last, int limit)
{
    QJsonArray page;
    // A negative limit never stops the loop; a limit of 0 gives an empty page.
    for (; first != last && (limit < 0 || page.size() < limit); ++first)
        page.append(first->summary);
    return page;
}

} // namespace

QJsonArray CatalogueIndex::updatedSince(const QDateTime &offset, int limit) const
{
    // On the ascending vector this finds the first date not before offset: dates 1, 2, 2, 3 with
    // offset 2 start at the first 2, so the offset itself is included.
    const auto first = std::lower_bound(
        m_byUpdate.begin(), m_byUpdate.end(), offset,
        [](const Entry &entry, const QDateTime &date) { return entry.date < date; });
    return pageOf(first, m_byUpdate.end(), limit);
}

QJsonArray CatalogueIndex::releasedUntil(const QDateTime &offset, int limit) const
{
    // On the descending vector the reversed comparison finds the first date not after offset:
    // dates 3, 2, 2, 1 with offset 2 start at the first 2.
    const auto first = std::lower_bound(
        m_byRelease.begin(), m_byRelease.end(), offset,
        [](const Entry &entry, const QDateTime &date) { return entry.date > date; });
    return pageOf(first, m_byRelease.end(), limit);
}

QJsonObject CatalogueIndex::detail(const QString &identifier) const
{
    // QHash::value gives a default, empty object for an unknown id.
    return m_details.value(identifier);
}

std::shared_ptr<const CatalogueIndex> CatalogueIndexCache::current()
{
    std::lock_guard lock(m_mutex);
    const quint64 revision = m_fixtures.revision(kEssentials);
    // The first call has no index yet, so it builds even when the revision is 0.
    if (m_index && revision == m_revision)
        return m_index;
    const QJsonValue stored = m_fixtures.value(kEssentials);
    // A fixture that is not an object, or absent, falls back to the generated catalogue; callers
    // holding the old pointer keep using the old index.
    m_index = std::make_shared<const CatalogueIndex>(
        stored.isObject() ? stored.toObject() : EssentialsCatalogue::generate());
    m_revision = revision;
    return m_index;
}

} // namespace pt::brandserver
