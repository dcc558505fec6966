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

// What a layout answers: the frames of the items numbered from `from` on (through all
// sections), the frames before it being those it answered last time, and the content's height.
struct LaidOutFrames
{
    int from = 0;
    std::vector<QRectF> frames;
    qreal height = 0;
};

// The frames of every item of a list, section after section, and which of them meet a band of
// the content: linear to build, logarithmic (plus what it answers) to ask. Frames need not
// be sorted: a quilt places a later tile in a hole an earlier row left. A change that keeps the
// frames of the first items costs only what follows them, so one tile added to a long grid
// does not index the whole grid again.
class ListFrames
{
public:
    using Frames = QList<QList<QRectF>>;

    ListFrames() = default;
    explicit ListFrames(const Frames &frames);

    // Items per section become `counts`; the frames before flat index `from` stay (the list had
    // at least that many) and `tail` gives the others. Answers the first flat index whose frame
    // differs from before (the new total when none does).
    int replaceFrom(const QList<int> &counts, int from, const std::vector<QRectF> &tail);

    int sectionCount() const { return int(m_sectionStart.size()); }
    int itemCount(int section) const;
    int totalCount() const { return int(m_frames.size()); }
    bool contains(const IndexPath &path) const;
    // Null for an item the list does not have.
    QRectF frame(const IndexPath &path) const;
    // Every frame, section after section.
    Frames sections() const;

    // Items numbered through all sections.
    int flatIndex(const IndexPath &path) const;
    IndexPath pathAt(int flatIndex) const;

    // The items whose frames meet the band from top to bottom, in item order.
    QList<IndexPath> itemsMeeting(qreal top, qreal bottom) const;
    // The item whose frame holds the point, if any.
    std::optional<IndexPath> itemAt(const QPointF &point) const;

private:
    void indexFrom(int from);

    std::vector<int> m_sectionStart;  // flat index of each section's first item
    std::vector<QRectF> m_frames;     // per flat item
    std::vector<qreal> m_bottomSoFar; // highest bottom among the items up to this one
    std::vector<qreal> m_topFromHere; // lowest top among the items from this one on
};

} // namespace pt
