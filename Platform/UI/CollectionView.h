#pragma once

#include "Platform/UI/ListView.h"

#include <QMarginsF>
#include <QSize>

namespace pt {

// Where the items of a collection view go.
class CollectionLayout
{
public:
    virtual ~CollectionLayout() = default;
    // Frames of the items (counts per section, numbered through all sections) and the height of
    // the content. The answer starts at the first item whose frame may have changed since the
    // last answer, the items before it keeping theirs; the first answer, and the first after
    // forget(), starts at 0.
    virtual LaidOutFrames layOut(const QList<int> &itemsPerSection, qreal width) = 0;
    // The next answer starts at 0 (the frames it gave before are no longer kept anywhere).
    virtual void forget() {}
};

// Items of one size in rows, left to right.
class FlowLayout : public CollectionLayout
{
public:
    QSizeF itemSize{50, 50};
    qreal spacing = 0;
    QMarginsF contentInsets;

    LaidOutFrames layOut(const QList<int> &itemsPerSection, qreal width) override;
    void forget() override { m_placed = {}; }

private:
    // What the last answer was laid out for: sections before the first whose count changed
    // keep their frames.
    struct Placed
    {
        QList<int> itemsPerSection;
        qreal width = -1;
        QSizeF itemSize;
        qreal spacing = 0;
        QMarginsF contentInsets;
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
    LaidOutFrames layOutItems(qreal width, const QList<int> &counts) override;

private:
    std::unique_ptr<CollectionLayout> m_layout;
};

} // namespace pt
