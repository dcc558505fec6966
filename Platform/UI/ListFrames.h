#pragma once

#include "Platform/UI/RowDataModel.h"

#include <QList>
#include <QRectF>
#include <vector>

namespace pt {

// The place of an item numbered through all sections, given each section's first number.
IndexPath pathAtFlatIndex(const std::vector<int> &sectionStarts, int flatIndex);
// Where a list scrolled to value shows the span from top to bottom in a viewport that high
// scrolls to show it, as little as it can (to its top when it is taller).
int scrollValueShowing(int value, qreal top, qreal bottom, qreal visible);

// The frames of every item of a list, section after section, and which of them meet a band of
// the content: linear to build, logarithmic (plus what it answers) to ask. Frames need not
// be sorted: a quilt places a later tile in a hole an earlier row left.
class ListFrames
{
public:
    using Frames = QList<QList<QRectF>>;

    ListFrames() = default;
    explicit ListFrames(Frames frames);

    int sectionCount() const { return int(m_frames.size()); }
    int itemCount(int section) const;
    int totalCount() const { return int(m_top.size()); }
    bool contains(const IndexPath &path) const;
    // Null for an item the list does not have.
    QRectF frame(const IndexPath &path) const;

    // Items numbered through all sections.
    int flatIndex(const IndexPath &path) const;
    IndexPath pathAt(int flatIndex) const;

    // The items whose frames meet the band from top to bottom, in item order.
    QList<IndexPath> itemsMeeting(qreal top, qreal bottom) const;
    bool sameFrames(const Frames &frames) const { return frames == m_frames; }
    // The item whose frame holds the point, if any.
    std::optional<IndexPath> itemAt(const QPointF &point) const;

private:
    Frames m_frames;
    std::vector<int> m_sectionStart;  // flat index of each section's first item
    std::vector<qreal> m_top;         // per flat item
    std::vector<qreal> m_bottomSoFar; // highest bottom among the items up to this one
    std::vector<qreal> m_topFromHere; // lowest top among the items from this one on
};

} // namespace pt
