#pragma once

#include "Platform/UI/CollectionView.h"

#include <QMarginsF>
#include <QSize>
#include <functional>
#include <vector>

namespace pt {

// How one item covers a quilt: a number of blocks (2 by 2 for a large tile), inset within them.
struct QuiltItemShape
{
    QSize blocks{1, 1};
    QMarginsF insets;

    friend bool operator==(const QuiltItemShape &a, const QuiltItemShape &b)
    {
        return a.blocks == b.blocks && a.insets == b.insets;
    }
};

// The items of one section: every one shaped as `usual` but those `exceptions` names by row.
struct QuiltSectionShapes
{
    QuiltItemShape usual;
    QList<std::pair<int, QuiltItemShape>> exceptions;
};

// A quilt: a grid of blocks in columns, each item covering a number of blocks and inset within
// them; every item takes the first free place, row by row, through all sections.
//
// An item's frame depends only on the shapes of the items up to it, so a layout keeps what it
// placed and starts again at the first item whose shape differs from last time: a tile replaced
// or inserted in a grid of alike tiles places nothing but the tiles added at the end. Shapes are
// asked for once per section, as runs, never once per item.
class QuiltLayout : public CollectionLayout
{
public:
    QSizeF blockSize{100, 150};
    QMarginsF contentInsets; // around the whole quilt (the screens use 10 at top and bottom)
    // Unset: every item 1 by 1, without insets.
    std::function<QuiltSectionShapes(int section, int itemCount)> shapesForSection;

    LaidOutFrames layOut(const QList<int> &itemsPerSection, qreal width) override;
    void forget() override { m_placed = {}; }

private:
    struct Run
    {
        QuiltItemShape shape;
        int count = 0;
    };
    using Runs = std::vector<Run>;

    // Which blocks are taken, row by row, and the first row that still has a free one: every
    // row above it is full, so the search for a place starts there.
    class BlockGrid
    {
    public:
        BlockGrid() = default;
        explicit BlockGrid(int columns) : m_columns(columns) {}
        int columns() const { return m_columns; }
        int firstOpenRow() const { return m_firstOpenRow; }
        QPoint place(const QSize &span) const;
        void take(const QPoint &at, const QSize &span);
        // Back to `rows` rows of which those from `openRow` on are free and all above full.
        void reopenFrom(int openRow, int rows);

    private:
        bool isFree(int row, int column, const QSize &span) const;
        bool rowIsFull(int row) const;

        int m_columns = 1;
        int m_rows = 0;
        int m_firstOpenRow = 0;
        std::vector<bool> m_taken; // [row * columns + column]
    };

    Runs shapeRuns(const QList<int> &itemsPerSection) const;
    QSize spanOf(const QuiltItemShape &shape) const;
    // Takes the placements back to what they were before the item `first` was placed.
    void unplaceFrom(int first);

    struct Placed
    {
        qreal width = -1;
        QSizeF blockSize;
        QMarginsF contentInsets;
        Runs runs;
        BlockGrid grid;
        std::vector<QPoint> at;         // per item: its top left block
        std::vector<int> openRowBefore; // per item: the grid's first open row when it came
        std::vector<int> rowsSoFar;     // per item: the rows the items up to it reach
    } m_placed;
};

} // namespace pt
