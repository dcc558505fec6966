#include "Platform/UI/ListFrames.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pt {

ListFrames::ListFrames(Frames frames) : m_frames(std::move(frames))
{
    int total = 0;
    m_sectionStart.reserve(m_frames.size());
    for (const auto &section : std::as_const(m_frames)) {
        m_sectionStart.push_back(total);
        total += int(section.size());
    }
    m_top.reserve(total);
    m_bottomSoFar.reserve(total);
    qreal highestBottom = -std::numeric_limits<qreal>::infinity();
    for (const auto &section : std::as_const(m_frames)) {
        for (const QRectF &frame : section) {
            m_top.push_back(frame.top());
            highestBottom = std::max(highestBottom, frame.bottom());
            m_bottomSoFar.push_back(highestBottom);
        }
    }
    m_topFromHere.resize(total);
    qreal lowestTop = std::numeric_limits<qreal>::infinity();
    for (int i = total - 1; i >= 0; --i) {
        lowestTop = std::min(lowestTop, m_top[i]);
        m_topFromHere[i] = lowestTop;
    }
}

int ListFrames::itemCount(int section) const
{
    return section >= 0 && section < m_frames.size() ? int(m_frames[section].size()) : 0;
}

bool ListFrames::contains(const IndexPath &path) const
{
    return path.row >= 0 && path.row < itemCount(path.section);
}

QRectF ListFrames::frame(const IndexPath &path) const
{
    return contains(path) ? m_frames[path.section][path.row] : QRectF();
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
    if (m_top.empty() || bottom <= top)
        return items;
    // Items before `first` all end above the band; items from `last` on all start below it.
    const int first = int(std::upper_bound(m_bottomSoFar.begin(), m_bottomSoFar.end(), top) -
                          m_bottomSoFar.begin());
    const int last = int(std::lower_bound(m_topFromHere.begin(), m_topFromHere.end(), bottom) -
                         m_topFromHere.begin());
    if (first >= last)
        return items;
    IndexPath path = pathAt(first);
    for (int i = first; i < last; ++i) {
        while (path.row >= itemCount(path.section)) {
            ++path.section;
            path.row = 0;
        }
        const QRectF &frame = m_frames[path.section][path.row];
        if (frame.bottom() > top && frame.top() < bottom)
            items.append(path);
        ++path.row;
    }
    return items;
}

std::optional<IndexPath> ListFrames::itemAt(const QPointF &point) const
{
    for (const IndexPath &path : itemsMeeting(point.y(), point.y() + 1)) {
        if (m_frames[path.section][path.row].contains(point))
            return path;
    }
    return std::nullopt;
}

} // namespace pt
