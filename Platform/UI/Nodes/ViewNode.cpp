#include "Platform/UI/Nodes/ViewNode.h"

namespace pt {

ViewNode::ViewNode(ViewBlock viewBlock, DidLoadBlock didLoad)
    : m_viewBlock(std::move(viewBlock)), m_didLoad(std::move(didLoad))
{
    setLayerBacked(false);
}

QWidget *ViewNode::makeView()
{
    return m_viewBlock ? m_viewBlock() : DisplayNode::makeView();
}

void ViewNode::didLoad()
{
    // Taken out first: the block may hold what it is handed and must not run twice.
    DidLoadBlock block = std::move(m_didLoad);
    m_didLoad = {};
    if (block)
        block(*this, view());
}

} // namespace pt
