/*
 * Declares the header cell of the settings list. It keeps the header model it was built from and
 * holds four text nodes and an image node for the picture. It exposes each node and its required
 * height through getters. Sizing and layout go through the two overrides, and the height is held
 * in m_requiredHeight.
 */
#pragma once

#include "Platform/UI/Nodes/CellNode.h"
#include "Platform/UI/Nodes/ImageNode.h"
#include "Platform/UI/Nodes/TextNode.h"
#include "Platform/UI/TextImport.h"
#include "View/Settings/SettingsCellModels.h"

// The member's profile: name, e-mail, location and membership beside the picture.
class SettingsHeaderCell : public pt::CellNode
{
public:
    explicit SettingsHeaderCell(SettingsHeaderCellModel model);
    // Rows carry this identifier so that the controller's nodeForItem picks this cell. The primary
    // builder also uses it as the header row's own identifier.
    static QString cellIdentifier() { return QStringLiteral("SettingsHeaderCell"); }

    const SettingsHeaderCellModel &model() const { return m_model; }
    pt::TextNode *fullName() const { return m_fullName.get(); }
    pt::TextNode *email() const { return m_email.get(); }
    pt::TextNode *location() const { return m_location.get(); }
    pt::TextNode *subscriptionStatus() const { return m_subscriptionStatus.get(); }
    pt::ImageNode *profile() const { return m_profile.get(); }
    qreal requiredHeight() const { return m_requiredHeight; }

    // Returns a markdown renderer for the given colour and size. Its code is not among these
    // files.
    static pt::MarkdownRenderer parserWithTextColorSize(const QColor &color, uint size);

protected:
    QSizeF calculateSizeThatFits(const QSizeF &constrainedSize) override;
    void layout() override;

private:
    SettingsHeaderCellModel m_model;
    std::shared_ptr<pt::TextNode> m_fullName;
    std::shared_ptr<pt::TextNode> m_email;
    std::shared_ptr<pt::TextNode> m_location;
    std::shared_ptr<pt::TextNode> m_subscriptionStatus;
    std::shared_ptr<pt::ImageNode> m_profile;
    qreal m_requiredHeight = 0;
};
