#include "Platform/Storage/StoredDateText.h"

#include "Platform/Core/Iso8601.h"

#include <algorithm>
#include <array>

namespace pt::StoredDateText {

namespace {

// The stored text has whole seconds in UTC, so dates within one second share it, and every save
// stamps the present second: the rows of one transaction share their stamps' text (one string,
// implicitly shared, rather than one per row). A few recent texts per thread are kept.
class DateTextCache
{
public:
    const QString &textFor(const QDateTime &date)
    {
        const qint64 msecs = date.toMSecsSinceEpoch();
        const qint64 second = msecs >= 0 ? msecs / 1000 : -((999 - msecs) / 1000);
        for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
            if (entry->second == second && !entry->text.isNull()) {
                std::rotate(m_entries.begin(), entry, entry + 1); // most recent first
                return m_entries.front().text;
            }
        }
        std::rotate(m_entries.begin(), m_entries.end() - 1, m_entries.end());
        m_entries.front() = Entry{second, Iso8601::format(date)};
        return m_entries.front().text;
    }

private:
    struct Entry
    {
        qint64 second = 0;
        QString text; // null: unused
    };
    std::array<Entry, 4> m_entries;
};

} // namespace

const QString &of(const QDateTime &date)
{
    thread_local DateTextCache cache;
    return cache.textFor(date);
}

} // namespace pt::StoredDateText
