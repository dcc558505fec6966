#pragma once

#include "Platform/UI/ListView.h"

#include <QMarginsF>
#include <QSize>
#include <functional>

namespace pt {

// Where the items of a collection view go.
class CollectionLayout
{
public:
    virtual ~CollectionLayout() = default;
    // Frames of every item, section after section (frames holds one empty list per section),
    // and the height of the content. Linear in the number of items.
    virtual qreal layOut(const QList<int> &itemsPerSection, qreal width,
                         ListFrames::Frames &frames) = 0;
};

// Items of one size in rows, left to right.
class FlowLayout : public CollectionLayout
{
public:
    QSizeF itemSize{50, 50};
    qreal spacing = 0;
    QMarginsF contentInsets;

    qreal layOut(const QList<int> &itemsPerSection, qreal width,
                 ListFrames::Frames &frames) override;
};

// A quilt: a grid of blocks in columns, each item covering a number of blocks (2 by 2 for
// a large tile) and inset within them; every item takes the first free place, row by row.
class QuiltLayout : public CollectionLayout
{
public:
    QSizeF blockSize{100, 150};
    QMarginsF contentInsets; // around the whole quilt (the screens use 10 at top and bottom)
    std::function<QSize(const IndexPath &)> blocksForItem;     // 1 by 1 when unset
    std::function<QMarginsF(const IndexPath &)> insetsForItem; // none when unset

    qreal layOut(const QList<int> &itemsPerSection, qreal width,
                 ListFrames::Frames &frames) override;

private:
    // The last layout, kept so that one whose items all ask for the same blocks and insets
    // as before (a tile replaced in place) answers the same frames without placing anything.
    struct Placed
    {
        QList<int> itemsPerSection;
        qreal width = -1;
        QSizeF blockSize;
        QMarginsF contentInsets;
        std::vector<QSize> spans;
        std::vector<QMarginsF> insets;
        ListFrames::Frames frames;
        qreal height = 0;
    } m_placed;
};

class CollectionView : public ListView
{
    Q_OBJECT

public:
    explicit CollectionView(QWidget *parent = nullptr);

    // The collection view owns its layout.
    void setLayout(std::unique_ptr<CollectionLayout> layout);
    CollectionLayout *collectionLayout() const { return m_layout.get(); }

protected:
    qreal layOutItems(qreal width, const QList<int> &counts, ListFrames::Frames &frames) override;

private:
    std::unique_ptr<CollectionLayout> m_layout;
};

} // namespace pt
