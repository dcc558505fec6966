#include "Platform/UI/CollectionView.h"

#include <cmath>
#include <vector>

namespace pt {

qreal FlowLayout::layOut(const QList<int> &itemsPerSection, qreal width,
                         QHash<IndexPath, QRectF> &frames)
{
    const qreal usable = width - contentInsets.left() - contentInsets.right();
    const int perRow = std::max(1, int((usable + spacing) / (itemSize.width() + spacing)));
    qreal y = contentInsets.top();
    for (int s = 0; s < itemsPerSection.size(); ++s) {
        const int count = itemsPerSection[s];
        for (int i = 0; i < count; ++i) {
            const int row = i / perRow;
            const int column = i % perRow;
            frames.insert({s, i},
                          QRectF(contentInsets.left() + column * (itemSize.width() + spacing),
                                 y + row * (itemSize.height() + spacing), itemSize.width(),
                                 itemSize.height()));
        }
        const int rows = (count + perRow - 1) / perRow;
        y += rows * itemSize.height() + std::max(0, rows - 1) * spacing;
    }
    return y + contentInsets.bottom();
}

qreal QuiltLayout::layOut(const QList<int> &itemsPerSection, qreal width,
                          QHash<IndexPath, QRectF> &frames)
{
    const qreal usable = width - contentInsets.left() - contentInsets.right();
    const int columns =
        blockSize.width() > 0 ? std::max(1, int(std::floor(usable / blockSize.width() + 1e-9))) : 1;
    // Centre the grid when the blocks do not fill the width exactly.
    const qreal left = contentInsets.left() + (usable - columns * blockSize.width()) / 2;
    std::vector<std::vector<bool>> taken; // [row][column]
    int usedRows = 0;
    auto isFree = [&](int row, int column, const QSize &span) {
        if (column + span.width() > columns)
            return false;
        for (int r = row; r < row + span.height(); ++r) {
            if (r >= int(taken.size()))
                continue;
            for (int c = column; c < column + span.width(); ++c) {
                if (taken[r][c])
                    return false;
            }
        }
        return true;
    };
    for (int s = 0; s < itemsPerSection.size(); ++s) {
        for (int i = 0; i < itemsPerSection[s]; ++i) {
            const IndexPath path{s, i};
            QSize span = blocksForItem ? blocksForItem(path) : QSize(1, 1);
            span.setWidth(std::clamp(span.width(), 1, columns));
            span.setHeight(std::max(1, span.height()));
            int row = 0;
            int column = 0;
            for (bool placed = false; !placed;) {
                for (column = 0; column < columns && !placed; ++column)
                    placed = isFree(row, column, span);
                if (!placed)
                    ++row;
                else
                    --column;
            }
            while (int(taken.size()) < row + span.height())
                taken.emplace_back(columns, false);
            for (int r = row; r < row + span.height(); ++r) {
                for (int c = column; c < column + span.width(); ++c)
                    taken[r][c] = true;
            }
            usedRows = std::max(usedRows, row + span.height());
            const QMarginsF insets = insetsForItem ? insetsForItem(path) : QMarginsF();
            const QRectF blocks(
                left + column * blockSize.width(), contentInsets.top() + row * blockSize.height(),
                span.width() * blockSize.width(), span.height() * blockSize.height());
            frames.insert(path, blocks.marginsRemoved(insets));
        }
    }
    return contentInsets.top() + usedRows * blockSize.height() + contentInsets.bottom();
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

qreal CollectionView::layOutCells(qreal width)
{
    QList<int> counts;
    for (int s = 0; s < numberOfSections(); ++s)
        counts.append(numberOfItems(s));
    QHash<IndexPath, QRectF> frames;
    const qreal height = m_layout->layOut(counts, width, frames);
    for (auto it = frames.cbegin(); it != frames.cend(); ++it) {
        if (ListCell *cell = cellForItem(it.key()))
            cell->setFrame(it.value());
    }
    return height;
}

} // namespace pt
