#pragma once

#include "Platform/UI/Nodes/DisplayNode.h"

#include <functional>

namespace pt {
class Switch;
}

// A view-backed node whose view is a switch in the brand's primary colour, made on the main
// thread when its row is shown.
class SettingsSwitchNode : public pt::DisplayNode
{
public:
    // Runs once, right after the switch was made, and is then dropped.
    using DidLoadCallback = std::function<void(SettingsSwitchNode &node, pt::Switch *switchView)>;

    SettingsSwitchNode();

    void setDidLoadCallback(DidLoadCallback callback) { m_didLoadCallback = std::move(callback); }
    // Nothing until the node is loaded.
    pt::Switch *switchView() const;

protected:
    QSizeF calculateSizeThatFits(const QSizeF &constrainedSize) override;
    QWidget *makeView() override;
    void didLoad() override;

private:
    DidLoadCallback m_didLoadCallback;
};
