#include "Platform/UI/ListFrames.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pt {

ListFrames::ListFrames(const Frames &frames)
{
    QList<int> counts;
    std::vector<QRectF> all;
    for (const auto &section : frames) {
        counts.append(int(section.size()));
        all.insert(all.end(), section.cbegin(), section.cend());
    }
    replaceFrom(counts, 0, all);
}

int ListFrames::replaceFrom(const QList<int> &counts, int from, const std::vector<QRectF> &tail)
{
    m_sectionStart.clear();
    m_sectionStart.reserve(counts.size());
    int total = 0;
    for (const int count : counts) {
        m_sectionStart.push_back(total);
        total += count;
    }
    const int oldTotal = totalCount();
    from = std::clamp(from, 0, std::min(oldTotal, total));
    // A layout that answers more than it changed (a table answers every row) costs only the
    // comparison up to its first real change.
    int changed = from;
    const int given = std::min(total - from, int(tail.size()));
    while (changed < oldTotal && changed - from < given &&
           m_frames[changed] == tail[changed - from])
        ++changed;
    m_frames.resize(total);
    for (int i = changed; i < from + given; ++i)
        m_frames[i] = tail[i - from];
    indexFrom(changed);
    return changed;
}

void ListFrames::indexFrom(int from)
{
    const int total = totalCount();
    m_bottomSoFar.resize(total);
    m_topFromHere.resize(total);
    qreal highestBottom =
        from > 0 ? m_bottomSoFar[from - 1] : -std::numeric_limits<qreal>::infinity();
    for (int i = from; i < total; ++i) {
        highestBottom = std::max(highestBottom, m_frames[i].bottom());
        m_bottomSoFar[i] = highestBottom;
    }
    qreal lowestTop = std::numeric_limits<qreal>::infinity();
    for (int i = total - 1; i >= from; --i) {
        lowestTop = std::min(lowestTop, m_frames[i].top());
        m_topFromHere[i] = lowestTop;
    }
    // An earlier item's lowest top from there on changes only while the changed items' lowest
    // top reaches below it; once one is unchanged, so are all before it.
    for (int i = from - 1; i >= 0; --i) {
        const qreal value = std::min(m_frames[i].top(), lowestTop);
        if (value == m_topFromHere[i])
            break;
        lowestTop = value;
        m_topFromHere[i] = value;
    }
}

int ListFrames::itemCount(int section) const
{
    if (section < 0 || section >= sectionCount())
        return 0;
    const int end = section + 1 < sectionCount() ? m_sectionStart[section + 1] : totalCount();
    return end - m_sectionStart[section];
}

bool ListFrames::contains(const IndexPath &path) const
{
    return path.row >= 0 && path.row < itemCount(path.section);
}

QRectF ListFrames::frame(const IndexPath &path) const
{
    return contains(path) ? m_frames[m_sectionStart[path.section] + path.row] : QRectF();
}

ListFrames::Frames ListFrames::sections() const
{
    Frames all(sectionCount());
    for (int s = 0; s < sectionCount(); ++s) {
        const auto first = m_frames.cbegin() + m_sectionStart[s];
        all[s] = QList<QRectF>(first, first + itemCount(s));
    }
    return all;
}

int ListFrames::flatIndex(const IndexPath &path) const
{
    return contains(path) ? m_sectionStart[path.section] + path.row : -1;
}

IndexPath pathAtFlatIndex(const std::vector<int> &sectionStarts, int flatIndex)
{
    const auto after = std::upper_bound(sectionStarts.begin(), sectionStarts.end(), flatIndex);
    // Empty sections share their start with the next one; upper_bound passes them all.
    const int section = std::max(0, int(after - sectionStarts.begin()) - 1);
    return {section, sectionStarts.empty() ? flatIndex : flatIndex - sectionStarts[section]};
}

int scrollValueShowing(int value, qreal top, qreal bottom, qreal visible)
{
    if (top < value || bottom - top > visible)
        return int(std::floor(top));
    if (bottom > value + visible)
        return int(std::ceil(bottom - visible));
    return value;
}

IndexPath ListFrames::pathAt(int flatIndex) const
{
    return pathAtFlatIndex(m_sectionStart, flatIndex);
}

QList<IndexPath> ListFrames::itemsMeeting(qreal top, qreal bottom) const
{
    QList<IndexPath> items;
    if (m_frames.empty() || bottom <= top)
        return items;
    // Items before `first` all end above the band; items from `last` on all start below it.
    const int first = int(std::upper_bound(m_bottomSoFar.begin(), m_bottomSoFar.end(), top) -
                          m_bottomSoFar.begin());
    const int last = int(std::lower_bound(m_topFromHere.begin(), m_topFromHere.end(), bottom) -
                         m_topFromHere.begin());
    if (first >= last)
        return items;
    // One allocation: growing by appends reallocates, and a reallocation skips the allocator's
    // per-thread cache for the arena, whose bins other threads' mass frees may have filled.
    items.reserve(last - first);
    IndexPath path = pathAt(first);
    for (int i = first; i < last; ++i) {
        while (path.row >= itemCount(path.section)) {
            ++path.section;
            path.row = 0;
        }
        const QRectF &frame = m_frames[i];
        if (frame.bottom() > top && frame.top() < bottom)
            items.append(path);
        ++path.row;
    }
    return items;
}

std::optional<IndexPath> ListFrames::itemAt(const QPointF &point) const
{
    for (const IndexPath &path : itemsMeeting(point.y(), point.y() + 1)) {
        if (frame(path).contains(point))
            return path;
    }
    return std::nullopt;
}

} // namespace pt
