#pragma once

#include "Platform/UI/Nodes/DisplayNode.h"

#include <functional>

namespace pt {

// A display node backed by a widget that a block makes on the main thread when the row
// is shown (a switch, a button). The node itself can be made and laid out anywhere.
class ViewNode : public DisplayNode
{
public:
    using ViewBlock = std::function<QWidget *()>;
    // Runs once, on the main thread, right after the widget was made.
    using DidLoadBlock = std::function<void(ViewNode &node, QWidget *view)>;

    explicit ViewNode(ViewBlock viewBlock = {}, DidLoadBlock didLoad = {});

    void setDidLoadBlock(DidLoadBlock block) { m_didLoad = std::move(block); }

protected:
    QWidget *makeView() override;
    void didLoad() override;

private:
    ViewBlock m_viewBlock;
    DidLoadBlock m_didLoad;
};

} // namespace pt
