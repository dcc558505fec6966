/*
 * A node that makes its view lazily in makeView: a Switch tinted with the brand's primary colour
 * when the brand has one. didLoad hands that view once to the registered callback.
 */
#include "View/Settings/SettingsSwitchNode.h"

#include "Platform/UI/Indicators.h"
#include "Services/Brand/BrandService.h"

#include <utility>

SettingsSwitchNode::SettingsSwitchNode()
{
    setLayerBacked(false);
}

pt::Switch *SettingsSwitchNode::switchView() const
{
    return qobject_cast<pt::Switch *>(view());
}

QSizeF SettingsSwitchNode::calculateSizeThatFits(const QSizeF &)
{
    return {51, 31};
}

QWidget *SettingsSwitchNode::makeView()
{
    auto *toggle = new pt::Switch;
    if (const auto primary = BrandService::shared().primaryColor())
        toggle->setOnTintColor(*primary);
    toggle->setBackgroundColor(Qt::white);
    return toggle;
}

void SettingsSwitchNode::didLoad()
{
    // std::exchange empties the stored callback before calling it, so any later load finds nothing
    // to run.
    if (DidLoadCallback callback = std::exchange(m_didLoadCallback, {}))
        callback(*this, switchView());
}
