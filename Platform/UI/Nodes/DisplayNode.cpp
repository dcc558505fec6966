/*
 * Implements a tree of nodes that are measured and laid out without widgets, then either painted
 * into an ancestor's widget or given a widget of their own. loadTree walks the tree once. It
 * creates a view for each non-root node that is not layer-backed and tells the children which
 * widget and offset to place themselves under. syncViewFrames repeats that placement after frames
 * change. Setters either forward to the node's view or ask the nearest ancestor that has a view or
 * host to repaint. paintContents draws the background, the content, the layer-backed subnodes and
 * then the border.
 */
#include "Platform/UI/Nodes/DisplayNode.h"

#include "Platform/UI/Nodes/NodeView.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace pt {

DisplayNode::DisplayNode() = default;

DisplayNode::~DisplayNode()
{
    // Only a node that was shown has a view, and such a node dies on the main thread.
    delete m_view.data();
}

void DisplayNode::setFrame(const QRectF &frame)
{
    m_frame = frame;
    // A node with a view moves that view; a painted node asks its ancestor to repaint.
    if (m_view)
        placeView();
    else
        setNeedsDisplay();
}

void DisplayNode::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    setNeedsDisplay();
}

void DisplayNode::setAlpha(qreal alpha)
{
    // Clamped to 0..1, so 1.5 becomes 1 and −0.2 becomes 0.
    m_alpha = std::clamp<qreal>(alpha, 0, 1);
    // A view animates its alpha inside Animation::animate(); a painted node shows it at once.
    if (auto *view = qobject_cast<View *>(m_view.data()))
        view->setAlpha(m_alpha);
    else
        setNeedsDisplay();
}

void DisplayNode::setHidden(bool hidden)
{
    m_hidden = hidden;
    if (m_view)
        m_view->setVisible(!hidden);
    else
        setNeedsDisplay();
}

void DisplayNode::setCornerRadius(qreal radius)
{
    m_cornerRadius = std::max<qreal>(0, radius);
    setNeedsDisplay();
}

void DisplayNode::setBorderWidth(qreal width)
{
    m_borderWidth = std::max<qreal>(0, width);
    setNeedsDisplay();
}

void DisplayNode::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    setNeedsDisplay();
}

void DisplayNode::setClipsToBounds(bool clips)
{
    m_clipsToBounds = clips;
    setNeedsDisplay();
}

void DisplayNode::addSubnode(std::shared_ptr<DisplayNode> subnode)
{
    // Rejects null, the node itself, and a node that already has a supernode, so each node has at
    // most one parent.
    if (!subnode || subnode.get() == this || subnode->m_supernode)
        return;
    subnode->m_supernode = this;
    m_subnodes.push_back(std::move(subnode));
    setNeedsDisplay();
}

QSizeF DisplayNode::measure(const QSizeF &constrainedSize)
{
    // The size is cached as well as returned.
    m_calculatedSize = calculateSizeThatFits(constrainedSize);
    return m_calculatedSize;
}

QSizeF DisplayNode::calculateSizeThatFits(const QSizeF &)
{
    // The base node reports zero size.
    return {0, 0};
}

void DisplayNode::layoutTree()
{
    // The parent lays out before its children, so they see the frames it set.
    layout();
    for (const auto &subnode : m_subnodes)
        subnode->layoutTree();
}

void DisplayNode::drawContent(QPainter &, const QRectF &) const {}

void DisplayNode::setNeedsDisplay()
{
    // Before the row is shown no node has a view or host, so this is a no-op on a worker.
    for (DisplayNode *node = this; node; node = node->m_supernode) {
        if (node->m_view) {
            node->m_view->update();
            return;
        }
        if (node->m_hostView) {
            node->m_hostView->update();
            return;
        }
    }
}

void DisplayNode::paintSubtree(QPainter &painter) const
{
    // A hidden or fully transparent node skips its whole subtree.
    if (m_hidden || m_alpha <= 0)
        return;
    painter.save();
    painter.translate(m_frame.topLeft());
    // Opacity multiplies down the tree: 0.5 under 0.5 paints at 0.25.
    painter.setOpacity(painter.opacity() * m_alpha);
    paintContents(painter);
    painter.restore();
}

void DisplayNode::paintContents(QPainter &painter, bool withBackground) const
{
    const QRectF rect = bounds();
    QPainterPath shape;
    shape.addRoundedRect(rect, m_cornerRadius, m_cornerRadius);
    painter.save();
    // The background fills the rounded shape; an invalid or fully transparent colour is skipped.
    if (withBackground && m_backgroundColor.isValid() && m_backgroundColor.alpha() > 0)
        painter.fillPath(shape, m_backgroundColor);
    // The clip covers the content and subnodes but not the border, which is drawn after restore.
    if (m_clipsToBounds)
        painter.setClipPath(shape, Qt::IntersectClip);
    drawContent(painter, rect);
    for (const auto &subnode : m_subnodes) {
        if (subnode->isLayerBacked())
            subnode->paintSubtree(painter);
    }
    painter.restore();
    if (m_borderWidth > 0) {
        // The stroke is centred on an edge inset by half its width, so it stays inside the bounds:
        // a width of 2 with a radius of 8 gives a rectangle inset by 1 and a radius of 7.
        const qreal inset = m_borderWidth / 2;
        const QRectF edge = rect.adjusted(inset, inset, -inset, -inset);
        painter.save();
        painter.setPen(QPen(m_borderColor, m_borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(edge, std::max<qreal>(0, m_cornerRadius - inset),
                                std::max<qreal>(0, m_cornerRadius - inset));
        painter.restore();
    }
}

QWidget *DisplayNode::makeView()
{
    return new NodeView(this);
}

void DisplayNode::loadTree(QWidget *parent, const QPointF &offset)
{
    // Each node loads only once.
    if (m_loaded)
        return;
    m_loaded = true;
    QWidget *childParent = parent;
    // Children of a node without its own view add that node's position: a node at (10, 5) under an
    // offset of (0, 20) passes (10, 25) to its children.
    QPointF childOffset = offset + m_frame.topLeft();
    // The root and layer-backed nodes get no view of their own; they are painted by the widget
    // above them.
    if (!m_layerBacked && m_supernode) {
        m_viewOrigin = offset;
        QWidget *view = makeView();
        if (view) {
            view->setParent(parent);
            m_view = view;
            placeView();
            applyViewState();
            // Children of a new view are placed relative to that view, starting from the origin.
            childParent = view;
            childOffset = QPointF(0, 0);
        }
    }
    // Runs after the node's view is made and before any child loads.
    didLoad();
    for (const auto &subnode : m_subnodes)
        subnode->loadTree(childParent, childOffset);
}

void DisplayNode::syncViewFrames(const QPointF &offset)
{
    QPointF childOffset = offset + m_frame.topLeft();
    if (m_view) {
        m_viewOrigin = offset;
        placeView();
        childOffset = QPointF(0, 0);
    }
    for (const auto &subnode : m_subnodes)
        subnode->syncViewFrames(childOffset);
}

void DisplayNode::placeView()
{
    // The view's frame is the node's frame shifted by the offset recorded at load or sync.
    const QRectF rect(m_viewOrigin + m_frame.topLeft(), m_frame.size());
    if (auto *view = qobject_cast<View *>(m_view.data()))
        view->setFrame(rect);
    else if (m_view)
        m_view->setGeometry(rect.toAlignedRect());
}

void DisplayNode::applyViewState()
{
    // Applies the hidden state and alpha that were set before the view existed.
    m_view->setVisible(!m_hidden);
    if (auto *view = qobject_cast<View *>(m_view.data()))
        view->setAlpha(m_alpha);
}

QStringList DisplayNode::accessibleTexts() const
{
    QStringList texts;
    // Gathers texts depth first, in subnode order.
    for (const auto &subnode : m_subnodes)
        texts += subnode->accessibleTexts();
    return texts;
}

} // namespace pt
