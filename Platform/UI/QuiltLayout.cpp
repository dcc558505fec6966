/*
 * Places items on a grid of equal blocks, each item spanning blocks according to its shape, in the
 * first free spot found scanning rows top-down and columns left to right. Shapes are compressed
 * into runs. When width, block size, insets and columns match the last layout, the runs are
 * compared, placements before the first differing item are kept, the grid is restored to its state
 * before that item, and only the rest are placed. For each item the layout remembers its block,
 * the first open row before it, and the most rows reached so far.
 */
#include "Platform/UI/QuiltLayout.h"

#include <algorithm>
#include <cmath>

namespace pt {

bool QuiltLayout::BlockGrid::isFree(int row, int column, const QSize &span) const
{
    // A span wider than the columns left never fits; rows beyond m_rows are not stored yet and
    // count as free.
    if (column + span.width() > m_columns)
        return false;
    for (int r = row; r < row + span.height() && r < m_rows; ++r) {
        for (int c = column; c < column + span.width(); ++c) {
            if (m_taken[size_t(r) * m_columns + c])
                return false;
        }
    }
    return true;
}

QPoint QuiltLayout::BlockGrid::place(const QSize &span) const
{
    // There is no row limit: rows past the stored ones are free, so a span no wider than the grid
    // is always found, and spanOf keeps widths within the columns.
    for (int row = m_firstOpenRow;; ++row) {
        for (int column = 0; column + span.width() <= m_columns; ++column) {
            if (isFree(row, column, span))
                return {column, row};
        }
    }
}

void QuiltLayout::BlockGrid::take(const QPoint &at, const QSize &span)
{
    const int rows = at.y() + span.height();
    if (rows > m_rows) {
        // The grid grows by whole rows of free blocks to hold the span.
        m_taken.resize(size_t(rows) * m_columns, false);
        m_rows = rows;
    }
    for (int r = at.y(); r < rows; ++r) {
        for (int c = at.x(); c < at.x() + span.width(); ++c)
            m_taken[size_t(r) * m_columns + c] = true;
    }
    // The first open row moves past rows that are now full, so later searches start there.
    while (m_firstOpenRow < m_rows && rowIsFull(m_firstOpenRow))
        ++m_firstOpenRow;
}

void QuiltLayout::BlockGrid::reopenFrom(int openRow, int rows)
{
    // Drops rows beyond the given count and clears every block from openRow down; the caller takes
    // back the blocks still held there.
    m_taken.resize(size_t(rows) * m_columns);
    std::fill(m_taken.begin() + qsizetype(openRow) * m_columns, m_taken.end(), false);
    m_rows = rows;
    m_firstOpenRow = openRow;
}

bool QuiltLayout::BlockGrid::rowIsFull(int row) const
{
    for (int c = 0; c < m_columns; ++c) {
        if (!m_taken[size_t(row) * m_columns + c])
            return false;
    }
    return true;
}

QuiltLayout::Runs QuiltLayout::shapeRuns(const QList<int> &itemsPerSection) const
{
    // Adjacent runs of one shape are joined, so that two sequences of shapes are equal exactly
    // when their runs are.
    Runs runs;
    auto append = [&runs](const QuiltItemShape &shape, int count) {
        if (count <= 0)
            return;
        if (!runs.empty() && runs.back().shape == shape)
            runs.back().count += count;
        else
            runs.push_back({shape, count});
    };
    for (int s = 0; s < itemsPerSection.size(); ++s) {
        const int count = itemsPerSection[s];
        if (count <= 0)
            continue;
        if (!shapesForSection) {
            append(QuiltItemShape(), count);
            continue;
        }
        QuiltSectionShapes shapes = shapesForSection(s, count);
        // The sort is stable, so when two exceptions name the same row, the one listed first comes
        // first and wins.
        std::stable_sort(shapes.exceptions.begin(), shapes.exceptions.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        int next = 0; // the first row not yet in a run
        for (const auto &[row, shape] : std::as_const(shapes.exceptions)) {
            if (row < next || row >= count)
                continue; // out of the section, or a row named twice (the first one counts)
            // Example: 5 rows with an exception at row 2 give usual×2, exception×1, usual×2, each
            // joined with any neighbouring run of the same shape.
            append(shapes.usual, row - next);
            append(shape, 1);
            next = row + 1;
        }
        append(shapes.usual, count - next);
    }
    return runs;
}

QSize QuiltLayout::spanOf(const QuiltItemShape &shape) const
{
    // Widths are clamped to 1 through the number of columns so that every shape fits the grid;
    // heights are at least 1.
    return {std::clamp(shape.blocks.width(), 1, m_placed.grid.columns()),
            std::max(1, shape.blocks.height())};
}

namespace {

// The first item whose shape differs between two sequences of runs (the shorter one's length
// when one begins the other).
template <typename Runs> int firstDifference(const Runs &a, const Runs &b)
{
    int item = 0;
    size_t i = 0, j = 0;
    int leftA = a.empty() ? 0 : a[0].count;
    int leftB = b.empty() ? 0 : b[0].count;
    while (i < a.size() && j < b.size()) {
        if (!(a[i].shape == b[j].shape))
            return item;
        // Example: runs A×3,B×2 against A×5 match for 3 items, then B differs from A, so 3 is
        // returned.
        const int step = std::min(leftA, leftB);
        item += step;
        leftA -= step;
        leftB -= step;
        if (leftA == 0 && ++i < a.size())
            leftA = a[i].count;
        if (leftB == 0 && ++j < b.size())
            leftB = b[j].count;
    }
    return item;
}

} // namespace

void QuiltLayout::unplaceFrom(int first)
{
    Placed &placed = m_placed;
    if (first <= 0) {
        placed.grid = BlockGrid(placed.grid.columns());
        placed.at.clear();
        placed.openRowBefore.clear();
        placed.rowsSoFar.clear();
        return;
    }
    // Rows above the open row were full when the item came: only the items before it that
    // reach the open row or below take blocks there. They are the last few before it, found
    // from where the rows reached so far first pass the open row.
    const int openRow = placed.openRowBefore[first];
    // Rows up to the extent the kept items reached stay; every block from openRow down is cleared.
    placed.grid.reopenFrom(openRow, placed.rowsSoFar[first - 1]);
    // rowsSoFar never decreases, so upper_bound finds the first item whose reach passes openRow;
    // the items before it end above openRow and take no blocks there.
    const auto reaching =
        std::upper_bound(placed.rowsSoFar.begin(), placed.rowsSoFar.begin() + first, openRow);
    int item = int(reaching - placed.rowsSoFar.begin());
    int runStart = 0;
    for (const Run &run : placed.runs) {
        const int runEnd = runStart + run.count;
        for (; item < std::min(runEnd, first); ++item) {
            const QSize span = spanOf(run.shape);
            // Only blocks at openRow or below are taken again, since the rows above were kept as
            // they were.
            if (placed.at[item].y() + span.height() > openRow)
                placed.grid.take(placed.at[item], span);
        }
        runStart = runEnd;
        if (item >= first)
            break;
    }
    // Records after the kept items are dropped, and layOut appends new ones from first on.
    placed.at.resize(first);
    placed.openRowBefore.resize(first);
    placed.rowsSoFar.resize(first);
}

LaidOutFrames QuiltLayout::layOut(const QList<int> &itemsPerSection, qreal width)
{
    const qreal usable = width - contentInsets.left() - contentInsets.right();
    // The epsilon keeps an exact multiple from losing a column to rounding; a usable width of 320
    // with 80-wide blocks gives 4 columns.
    const int columns =
        blockSize.width() > 0 ? std::max(1, int(std::floor(usable / blockSize.width() + 1e-9))) : 1;
    Runs runs = shapeRuns(itemsPerSection);
    Placed &placed = m_placed;
    const bool sameGrid = width == placed.width && blockSize == placed.blockSize &&
                          contentInsets == placed.contentInsets && columns == placed.grid.columns();
    // Only shapes are compared, so rows added at the end keep every earlier placement.
    int from = sameGrid ? firstDifference(placed.runs, runs) : 0;
    if (!sameGrid)
        placed.grid = BlockGrid(columns);
    if (from < int(placed.at.size()))
        unplaceFrom(from);
    placed.width = width;
    placed.blockSize = blockSize;
    placed.contentInsets = contentInsets;
    placed.runs = std::move(runs);

    // Centre the grid when the blocks do not fill the width exactly.
    const qreal left = contentInsets.left() + (usable - columns * blockSize.width()) / 2;
    LaidOutFrames laid;
    laid.from = from;
    int runStart = 0;
    for (const Run &run : placed.runs) {
        const int runEnd = runStart + run.count;
        const QSize span = spanOf(run.shape);
        for (int item = std::max(from, runStart); item < runEnd; ++item) {
            // Recorded before placing, so unplaceFrom can rebuild the grid as it stood for this
            // item.
            placed.openRowBefore.push_back(placed.grid.firstOpenRow());
            const QPoint at = placed.grid.place(span);
            placed.grid.take(at, span);
            placed.at.push_back(at);
            const int reached = at.y() + span.height();
            // The most rows reached by this item or any before it; this never decreases, as the
            // upper_bound in unplaceFrom requires.
            placed.rowsSoFar.push_back(item > 0 ? std::max(placed.rowsSoFar[item - 1], reached)
                                                : reached);
            const QRectF blocks(left + at.x() * blockSize.width(),
                                contentInsets.top() + at.y() * blockSize.height(),
                                span.width() * blockSize.width(),
                                span.height() * blockSize.height());
            // Frames are produced only for items from laid.from on, each shrunk by its shape's
            // insets.
            laid.frames.push_back(blocks.marginsRemoved(run.shape.insets));
        }
        runStart = runEnd;
    }
    const int rows = placed.rowsSoFar.empty() ? 0 : placed.rowsSoFar.back();
    laid.height = contentInsets.top() + rows * blockSize.height() + contentInsets.bottom();
    return laid;
}

} // namespace pt
