/*
 * Builds the settings header: name, e-mail, location and subscription text stacked on the left,
 * and a round profile picture on the right of a light grey cell. calculateSizeThatFits measures
 * the four texts and adds their gaps. It makes the cell as tall as the taller of that stack and
 * the picture, plus a 20-point margin above and below. layout then centres the shorter of the two
 * against the taller. A bundled placeholder shows until the picture's URL loads.
 */
#include "View/Settings/SettingsHeaderCell.h"

#include "Platform/Core/BundleImages.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Screen.h"
#include "View/Settings/SettingsMarkdown.h"

namespace {

constexpr qreal PictureSize = 108;
constexpr qreal Margin = 20;

std::shared_ptr<pt::TextNode> makeText(const QString &text, const pt::MarkdownRenderer &parser)
{
    auto node = std::make_shared<pt::TextNode>();
    node->setLayerBacked(false);
    SettingsMarkdown::applyText(*node, text, parser);
    return node;
}

QImage placeholderPicture()
{
    return pt::BundleImages::shared().image(QStringLiteral("profile_picture"),
                                            QStringLiteral("png"));
}

// A picture from the network fades in over half a second; one from a cache shows at once.
void showLoadedPicture(pt::ImageNode &node, const QImage &image, bool fromNetwork)
{
    if (!fromNetwork) {
        node.setImage(image);
        return;
    }
    node.setAlpha(0);
    pt::Animation::animate(0.5, [&node, image] {
        node.setImage(image);
        node.setAlpha(1);
    });
}

} // namespace

pt::MarkdownRenderer SettingsHeaderCell::parserWithTextColorSize(const QColor &color, uint size)
{
    return SettingsMarkdown::renderer(color, size);
}

SettingsHeaderCell::SettingsHeaderCell(SettingsHeaderCellModel model) : m_model(std::move(model))
{
    setBackgroundColor(QColor(0xee, 0xee, 0xee));
    const auto nameParser = parserWithTextColorSize(QColor(0x3f, 0x3f, 0x3f), 21);
    const auto supportParser = parserWithTextColorSize(QColor(0x99, 0x99, 0x99), 13);
    const auto subscriptionParser = parserWithTextColorSize(QColor(0x3f, 0x3f, 0x3f), 15);
    m_fullName = makeText(m_model.name, nameParser);
    m_email = makeText(m_model.email, supportParser);
    m_location = makeText(m_model.location, supportParser);
    m_subscriptionStatus = makeText(m_model.subscriptionStatus, subscriptionParser);

    m_profile = std::make_shared<pt::ImageNode>();
    m_profile->setLayerBacked(false);
    m_profile->setContentMode(pt::ImageView::ContentMode::AspectFill);
    // A corner radius of half the 108-point side, together with clipping, makes the square picture
    // round.
    m_profile->setCornerRadius(PictureSize / 2);
    m_profile->setClipsToBounds(true);
    m_profile->setBorderWidth(1);
    m_profile->setBorderColor(QColor(0xee, 0xee, 0xee));
    // The placeholder shows until the artwork URL loads, and then showLoadedPicture puts the
    // loaded image in.
    m_profile->setUrl(m_model.artwork, placeholderPicture());
    m_profile->setLoadHandler(showLoadedPicture);

    addSubnode(m_fullName);
    addSubnode(m_email);
    addSubnode(m_location);
    addSubnode(m_subscriptionStatus);
    addSubnode(m_profile);
}

QSizeF SettingsHeaderCell::calculateSizeThatFits(const QSizeF &constrainedSize)
{
    const qreal width = pt::Screen::main().size().width();
    // The text gets the screen width less 168: it starts at x 10 and stops 20 points short of the
    // picture at width - 138.
    const QSizeF textArea(width - 168, constrainedSize.height());
    const qreal total = m_fullName->measure(textArea).height() + 10 +
                        m_email->measure(textArea).height() + 5 +
                        m_location->measure(textArea).height() + 10 +
                        m_subscriptionStatus->measure(textArea).height();
    // With texts of 26, 16, 16 and 18 points, the stack is 101 with its gaps. That is under 108,
    // so the cell is 108 + 40 = 148 high.
    m_requiredHeight = total > PictureSize ? total + 2 * Margin : PictureSize + 2 * Margin;
    return {width, m_requiredHeight};
}

void SettingsHeaderCell::layout()
{
    const qreal width = pt::Screen::main().size().width();
    const std::pair<pt::TextNode *, qreal> stack[] = {{m_fullName.get(), 10},
                                                      {m_email.get(), 5},
                                                      {m_location.get(), 10},
                                                      {m_subscriptionStatus.get(), 0}};
    qreal stackHeight = 0;
    for (const auto &[node, gap] : stack) {
        const qreal height = node->calculatedSize().height();
        // A text of zero height adds neither itself nor its gap. The second loop gives it an empty
        // frame.
        if (height > 0)
            stackHeight += height + gap;
    }
    qreal y = 0;
    // A stack taller than the picture starts at the margin, and the picture is centred on the
    // stack. Otherwise the stack is centred on the picture: a 101-point stack starts at 20 + 54 -
    // 50.5 = 23.5.
    if (stackHeight > PictureSize) {
        y = Margin;
        m_profile->setFrame(QRectF(width - 138, Margin + stackHeight / 2 - PictureSize / 2,
                                   PictureSize, PictureSize));
    } else {
        y = Margin + PictureSize / 2 - stackHeight / 2;
        m_profile->setFrame(QRectF(width - 138, Margin, PictureSize, PictureSize));
    }
    for (const auto &[node, gap] : stack) {
        const QSizeF size = node->calculatedSize();
        if (size.height() > 0) {
            node->setFrame(QRectF(QPointF(10, y), size));
            y += size.height() + gap;
        } else {
            node->setFrame(QRectF());
        }
    }
}
