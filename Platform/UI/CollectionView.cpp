/*
 * Lays out collection items as fixed-size rows per section and reuses the previous answer's
 * prefix. FlowLayout remembers in m_placed what it last laid out for. When width, item size,
 * spacing and insets all match, the leading sections whose counts are unchanged are skipped, and
 * only later frames are returned. CollectionView owns the layout, passes it the counts through
 * layOutItems, and makes a newly set layout forget so that its first answer starts at 0.
 */
#include "Platform/UI/CollectionView.h"

namespace pt {

LaidOutFrames FlowLayout::layOut(const QList<int> &itemsPerSection, qreal width)
{
    int from = 0;
    int firstSection = 0;
    if (width == m_placed.width && itemSize == m_placed.itemSize && spacing == m_placed.spacing &&
        contentInsets == m_placed.contentInsets) {
        // Only the leading run of equal counts is skipped: old {3,4,2} and new {3,5,2} give from =
        // 3 and restart at section 1, even though section 2 is the same.
        while (firstSection < itemsPerSection.size() &&
               firstSection < m_placed.itemsPerSection.size() &&
               itemsPerSection[firstSection] == m_placed.itemsPerSection[firstSection]) {
            from += itemsPerSection[firstSection];
            ++firstSection;
        }
    }
    const qreal usable = width - contentInsets.left() - contentInsets.right();
    // This is how many items fit per row with spacing between them, and at least one; usable 230,
    // item 50 and spacing 10 give 240 / 60 = 4.
    const int perRow = std::max(1, int((usable + spacing) / (itemSize.width() + spacing)));
    auto sectionHeight = [&](int count) {
        // Rounding up: 5 items at 4 per row make 2 rows; an empty section has 0 rows and adds no
        // height.
        const int rows = (count + perRow - 1) / perRow;
        return rows * itemSize.height() + std::max(0, rows - 1) * spacing;
    };
    qreal y = contentInsets.top();
    // The y of the skipped sections is recomputed, because their frames are not returned.
    for (int s = 0; s < firstSection; ++s)
        y += sectionHeight(itemsPerSection[s]);
    LaidOutFrames laid;
    laid.from = from;
    for (int s = firstSection; s < itemsPerSection.size(); ++s) {
        const int count = itemsPerSection[s];
        for (int i = 0; i < count; ++i) {
            const int row = i / perRow;
            const int column = i % perRow;
            laid.frames.emplace_back(contentInsets.left() + column * (itemSize.width() + spacing),
                                     y + row * (itemSize.height() + spacing), itemSize.width(),
                                     itemSize.height());
        }
        y += sectionHeight(count);
    }
    laid.height = y + contentInsets.bottom();
    // The inputs are stored after laying out, so the next call compares against this answer.
    m_placed = {itemsPerSection, width, itemSize, spacing, contentInsets};
    return laid;
}

CollectionView::CollectionView(QWidget *parent)
    : ListView(parent), m_layout(std::make_unique<FlowLayout>())
{
}

void CollectionView::setLayout(std::unique_ptr<CollectionLayout> layout)
{
    // A null layout falls back to a default FlowLayout.
    m_layout = layout ? std::move(layout) : std::make_unique<FlowLayout>();
    // The view's frames came from another layout.
    m_layout->forget();
    // forget runs before relayout so that the new layout answers from item 0.
    relayout();
}

LaidOutFrames CollectionView::layOutItems(qreal width, const QList<int> &counts)
{
    return m_layout->layOut(counts, width);
}

} // namespace pt
