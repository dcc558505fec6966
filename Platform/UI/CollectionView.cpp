#include "Platform/UI/CollectionView.h"

#include <cmath>
#include <vector>

namespace pt {

qreal FlowLayout::layOut(const QList<int> &itemsPerSection, qreal width, ListFrames::Frames &frames)
{
    const qreal usable = width - contentInsets.left() - contentInsets.right();
    const int perRow = std::max(1, int((usable + spacing) / (itemSize.width() + spacing)));
    qreal y = contentInsets.top();
    for (int s = 0; s < itemsPerSection.size(); ++s) {
        const int count = itemsPerSection[s];
        frames[s].reserve(count);
        for (int i = 0; i < count; ++i) {
            const int row = i / perRow;
            const int column = i % perRow;
            frames[s].append(QRectF(contentInsets.left() + column * (itemSize.width() + spacing),
                                    y + row * (itemSize.height() + spacing), itemSize.width(),
                                    itemSize.height()));
        }
        const int rows = (count + perRow - 1) / perRow;
        y += rows * itemSize.height() + std::max(0, rows - 1) * spacing;
    }
    return y + contentInsets.bottom();
}

namespace {

// The blocks of a quilt, row by row, and the first row that still has a free block: every
// row above it is full, so the search for a place starts there and the whole layout stays
// linear in the number of items.
class BlockGrid
{
public:
    explicit BlockGrid(int columns) : m_columns(columns) {}

    bool isFree(int row, int column, const QSize &span) const
    {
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

    // The first free place for the span, row by row, left to right.
    QPoint place(const QSize &span) const
    {
        for (int row = m_firstOpenRow;; ++row) {
            for (int column = 0; column + span.width() <= m_columns; ++column) {
                if (isFree(row, column, span))
                    return {column, row};
            }
        }
    }

    void take(const QPoint &at, const QSize &span)
    {
        const int rows = at.y() + span.height();
        if (rows > m_rows) {
            m_taken.resize(size_t(rows) * m_columns, false);
            m_rows = rows;
        }
        for (int r = at.y(); r < rows; ++r) {
            for (int c = at.x(); c < at.x() + span.width(); ++c)
                m_taken[size_t(r) * m_columns + c] = true;
        }
        while (m_firstOpenRow < m_rows && rowIsFull(m_firstOpenRow))
            ++m_firstOpenRow;
    }

    int usedRows() const { return m_rows; }

private:
    bool rowIsFull(int row) const
    {
        for (int c = 0; c < m_columns; ++c) {
            if (!m_taken[size_t(row) * m_columns + c])
                return false;
        }
        return true;
    }

    int m_columns;
    int m_rows = 0;
    int m_firstOpenRow = 0;
    std::vector<bool> m_taken; // [row * columns + column]
};

} // namespace

qreal QuiltLayout::layOut(const QList<int> &itemsPerSection, qreal width,
                          ListFrames::Frames &frames)
{
    const qreal usable = width - contentInsets.left() - contentInsets.right();
    const int columns =
        blockSize.width() > 0 ? std::max(1, int(std::floor(usable / blockSize.width() + 1e-9))) : 1;
    auto spanOf = [&](const IndexPath &path) {
        QSize span = blocksForItem ? blocksForItem(path) : QSize(1, 1);
        span.setWidth(std::clamp(span.width(), 1, columns));
        span.setHeight(std::max(1, span.height()));
        return span;
    };
    auto insetsOf = [&](const IndexPath &path) {
        return insetsForItem ? insetsForItem(path) : QMarginsF();
    };
    // Compared item by item with the last layout first, without building anything: on a long
    // list that costs the main thread a fraction of placing every item again.
    if (itemsPerSection == m_placed.itemsPerSection && width == m_placed.width &&
        blockSize == m_placed.blockSize && contentInsets == m_placed.contentInsets) {
        bool same = true;
        size_t item = 0;
        for (int s = 0; s < itemsPerSection.size() && same; ++s) {
            for (int i = 0; i < itemsPerSection[s] && same; ++i, ++item) {
                same = spanOf({s, i}) == m_placed.spans[item] &&
                       insetsOf({s, i}) == m_placed.insets[item];
            }
        }
        if (same) {
            frames = m_placed.frames;
            return m_placed.height;
        }
    }
    std::vector<QSize> spans;
    std::vector<QMarginsF> insets;
    for (int s = 0; s < itemsPerSection.size(); ++s) {
        for (int i = 0; i < itemsPerSection[s]; ++i) {
            spans.push_back(spanOf({s, i}));
            insets.push_back(insetsOf({s, i}));
        }
    }

    // Centre the grid when the blocks do not fill the width exactly.
    const qreal left = contentInsets.left() + (usable - columns * blockSize.width()) / 2;
    BlockGrid grid(columns);
    size_t item = 0;
    for (int s = 0; s < itemsPerSection.size(); ++s) {
        frames[s].reserve(itemsPerSection[s]);
        for (int i = 0; i < itemsPerSection[s]; ++i, ++item) {
            const QSize span = spans[item];
            const QPoint at = grid.place(span);
            grid.take(at, span);
            const QRectF blocks(left + at.x() * blockSize.width(),
                                contentInsets.top() + at.y() * blockSize.height(),
                                span.width() * blockSize.width(),
                                span.height() * blockSize.height());
            frames[s].append(blocks.marginsRemoved(insets[item]));
        }
    }
    const qreal height =
        contentInsets.top() + grid.usedRows() * blockSize.height() + contentInsets.bottom();
    m_placed = {itemsPerSection,   width,  blockSize, contentInsets, std::move(spans),
                std::move(insets), frames, height};
    return height;
}

CollectionView::CollectionView(QWidget *parent)
    : ListView(parent), m_layout(std::make_unique<FlowLayout>())
{
}

void CollectionView::setLayout(std::unique_ptr<CollectionLayout> layout)
{
    m_layout = layout ? std::move(layout) : std::make_unique<FlowLayout>();
    relayout();
}

qreal CollectionView::layOutItems(qreal width, const QList<int> &counts, ListFrames::Frames &frames)
{
    return m_layout->layOut(counts, width, frames);
}

} // namespace pt
