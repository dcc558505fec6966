#pragma once

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <memory>
#include <vector>

class QPainter;

namespace pt {

// The base of the node table's cells and their parts: a rectangle with a background
// colour, alpha, corners and border, holding subnodes. A node is made, measured and laid
// out on whatever thread builds its row (a worker of the global queue, or the main thread
// in synchronous mode); once its row has been handed to the main thread it is touched
// only there. Nothing here makes a QWidget or a QPixmap until the row is shown.
//
// Measuring hook: calculateSizeThatFits(). Layout hook: layout(), which sets the frames
// of the subnodes from what the measuring hook found.
//
// Layer-backed nodes (the default) are painted by the view of their nearest view-backed
// ancestor, or by the row. A view-backed node gets a widget of its own, made on the main
// thread when its row is shown.
//
// Nodes live in std::shared_ptr (the table and supernodes hold them so), which lets a node
// hand out weak references to itself for callbacks that may outlive it.
class DisplayNode : public std::enable_shared_from_this<DisplayNode>
{
public:
    DisplayNode();
    virtual ~DisplayNode();
    DisplayNode(const DisplayNode &) = delete;
    DisplayNode &operator=(const DisplayNode &) = delete;

    // Geometry, in the supernode's coordinates.
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame);
    QRectF bounds() const { return QRectF(QPointF(0, 0), m_frame.size()); }

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    qreal alpha() const { return m_alpha; }
    void setAlpha(qreal alpha);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips);

    // Layer-backed (true) or view-backed; decided before the row is shown.
    bool isLayerBacked() const { return m_layerBacked; }
    void setLayerBacked(bool layerBacked) { m_layerBacked = layerBacked; }

    // Subnodes are drawn in the order they were added, later ones on top. They are added
    // while the node is built, before its row is shown.
    void addSubnode(std::shared_ptr<DisplayNode> subnode);
    const std::vector<std::shared_ptr<DisplayNode>> &subnodes() const { return m_subnodes; }
    DisplayNode *supernode() const { return m_supernode; }

    // Measures the node within the constrained size (the measuring hook) and keeps the
    // answer as calculatedSize().
    QSizeF measure(const QSizeF &constrainedSize);
    QSizeF calculatedSize() const { return m_calculatedSize; }
    // Runs the layout hook of this node, then of every subnode, top down.
    void layoutTree();

    // Main thread, once the row is shown: the node's own widget (view-backed nodes only).
    QWidget *view() const { return m_view.data(); }
    bool isLoaded() const { return m_loaded; }
    // Main thread: asks whatever paints this node to paint it again.
    void setNeedsDisplay();

    // Paints the node and its layer-backed subnodes at its frame (alpha applied).
    void paintSubtree(QPainter &painter) const;
    // Paints background (unless told not to), content, layer-backed subnodes and border in
    // the node's bounds.
    void paintContents(QPainter &painter, bool withBackground = true) const;

    // The row calls these on the main thread when it is first shown: makes the widgets of
    // view-backed nodes under parent (offset: where this node's origin lies in parent) and
    // runs didLoad() on every node of the tree, top down.
    void loadTree(QWidget *parent, const QPointF &offset);
    // Puts the widgets of view-backed nodes where the frames now say.
    void syncViewFrames(const QPointF &offset);
    // The texts of the tree's text nodes, for the row's accessible name.
    virtual QStringList accessibleTexts() const;
    // The widget that paints this node's root (the row), so that setNeedsDisplay() finds it.
    void setHostView(QWidget *host) { m_hostView = host; }

protected:
    // Measuring hook: the size the node wants within the constrained size. Default: none.
    virtual QSizeF calculateSizeThatFits(const QSizeF &constrainedSize);
    // Layout hook: sets the frames of subnodes from the measured values. Default: nothing.
    virtual void layout() {}
    // What the node draws over its background, in its bounds.
    virtual void drawContent(QPainter &painter, const QRectF &bounds) const;
    // Makes the widget of a view-backed node (main thread). Default: a widget that paints
    // the node, transparent for touches so that the row still takes them.
    virtual QWidget *makeView();
    // Main thread, once, when the node's row is first shown (after the view is made).
    virtual void didLoad() {}

private:
    void applyViewState();
    void placeView();

    QRectF m_frame;
    QSizeF m_calculatedSize;
    QColor m_backgroundColor;
    QColor m_borderColor{Qt::black};
    qreal m_alpha = 1.0;
    qreal m_cornerRadius = 0;
    qreal m_borderWidth = 0;
    bool m_hidden = false;
    bool m_clipsToBounds = false;
    bool m_layerBacked = true;
    bool m_loaded = false;
    std::vector<std::shared_ptr<DisplayNode>> m_subnodes;
    DisplayNode *m_supernode = nullptr; // owns this node
    QPointer<QWidget> m_view;           // view-backed nodes, main thread
    QPointF m_viewOrigin;         // where this node's supernode origin lies in the view's parent
    QPointer<QWidget> m_hostView; // the row view of a cell node, main thread
};

} // namespace pt
