/*
 * Builds a white cell with a title and a switch. The switch view exists only once its node has
 * loaded, so the constructor registers a load callback. That callback sets the switch from the
 * model and routes value changes back to the cell through a weak pointer. switchChanged runs the
 * model's action on the main thread and flips the switch back when the action reports failure.
 * Sizing reuses the standard cell's grid and padding, and the switch is fixed at 51 by 31.
 */
#include "View/Settings/SettingsSwitchCell.h"

#include "Platform/UI/Indicators.h"
#include "Platform/UI/Screen.h"
#include "Utility/PulsetideUtility.h"
#include "View/Settings/SettingsMarkdown.h"
#include "View/Settings/SettingsStandardCell.h"

pt::MarkdownRenderer SettingsSwitchCell::parserWithTextColorIsText(const QColor &color, bool isText)
{
    return SettingsMarkdown::rendererIsText(color, isText);
}

SettingsSwitchCell::SettingsSwitchCell(SettingsSwitchCellModel model) : m_model(std::move(model))
{
    setBackgroundColor(Qt::white);
    m_title = std::make_shared<pt::TextNode>();
    m_title->setLayerBacked(false);
    SettingsMarkdown::applyText(*m_title, m_model.text,
                                parserWithTextColorIsText(m_model.textColor, true));
    m_switchNode = std::make_shared<SettingsSwitchNode>();
    // The callback runs while this cell's row is being shown, so the cell is alive then;
    // afterwards the switch reaches the cell only while the cell still exists.
    m_switchNode->setDidLoadCallback([this](SettingsSwitchNode &, pt::Switch *toggle) {
        // A view that is not a Switch arrives as null; then nothing is set or connected.
        if (!toggle)
            return;
        toggle->setOn(m_model.enabled);
        // weak_from_this is empty unless the cell is owned by a shared_ptr, which nodeForItem's
        // make_shared provides.
        const std::weak_ptr<pt::DisplayNode> cell = weak_from_this();
        // The switch is the connection's context, so the link ends with the switch. The lock keeps
        // a destroyed cell from being touched.
        QObject::connect(toggle, &pt::Switch::valueChanged, toggle, [cell](bool) {
            if (const auto alive = cell.lock())
                static_cast<SettingsSwitchCell &>(*alive).switchChanged();
        });
    });
    addSubnode(m_title);
    addSubnode(m_switchNode);
}

void SettingsSwitchCell::switchChanged()
{
    PulsetideUtility::pt_executeOnMainThread([this] {
        // The state is read inside the queued call, so it is the switch's state when the call
        // runs, not when it was queued.
        pt::Switch *toggle = m_switchNode->switchView();
        // An option that could not be stored keeps its value; the switch shows that value.
        if (toggle && m_model.action && !m_model.action(toggle->isOn()))
            toggle->setOn(!toggle->isOn(), true);
    });
}

QSizeF SettingsSwitchCell::calculateSizeThatFits(const QSizeF &constrainedSize)
{
    const qreal width = pt::Screen::main().size().width();
    m_row1CellSize = SettingsStandardCell::columnWidth(width);
    const QSizeF text =
        m_title->measure(QSizeF(SettingsStandardCell::textWidth(m_row1CellSize, m_model.rightIcon),
                                constrainedSize.height()));
    // The switch node reports 51 by 31 whatever the constraint is.
    m_switchNode->measure(constrainedSize);
    m_row1RequiredHeight = SettingsStandardCell::rowHeight(text.height());
    return {width, m_row1RequiredHeight};
}

void SettingsSwitchCell::layout()
{
    const qreal width = pt::Screen::main().size().width();
    const qreal height = bounds().height();
    const QSizeF text = m_title->calculatedSize();
    // 31 is the switch's height. A shorter title is centred, and a taller one starts 11 points
    // down.
    const qreal textTop = text.height() < 31 ? height / 2 - text.height() / 2 : 11;
    m_title->setFrame(QRectF(QPointF(15, textTop), text));
    // The switch ends 15 points from the screen's right edge, since width − 66 + 51 = width − 15,
    // and is centred by half of its 31-point height.
    m_switchNode->setFrame(QRectF(width - 66, height / 2 - 15.5, 51, 31));
}
