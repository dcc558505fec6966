#include "View/Audio/AudioPlaylistCell.h"

#include "Platform/UI/Label.h"
#include "Services/Brand/BrandService.h"

#include <QFontMetricsF>
#include <cmath>

namespace {

constexpr qreal kDisclosureWidth = 30; // what the disclosure indicator takes at the trailing edge
constexpr qreal kMinimumHeight = 44;
constexpr qreal kDurationMaxWidth = 50;

} // namespace

AudioPlaylistCell::AudioPlaylistCell(QWidget *parent) : pt::ListCell(cellIdentifier, parent)
{
    setBackgroundColor(Qt::transparent);
    m_position = new pt::Label;
    m_position->setObjectName(QStringLiteral("position"));
    m_position->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_position->setClipsToBounds(true);
    m_position->setLineBreakMode(pt::LineBreakMode::Clip);
    // "10." and up are wider than the column at the style's size: drawn smaller, whole.
    m_position->setAdjustsFontSizeToFitWidth(true);
    m_position->setMinimumScaleFactor(0.5);
    m_title = new pt::Label;
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setNumberOfLines(0);
    m_duration = new pt::Label;
    m_duration->setObjectName(QStringLiteral("duration"));
    m_duration->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_duration->setClipsToBounds(true);
    m_duration->setLineBreakMode(pt::LineBreakMode::Clip);
    m_line = new pt::View;
    m_line->setObjectName(QStringLiteral("line"));
    m_line->setBackgroundColor(QColor(255, 255, 255, qRound(0.6 * 255)));
    for (QWidget *child : {static_cast<QWidget *>(m_position), static_cast<QWidget *>(m_title),
                           static_cast<QWidget *>(m_duration), static_cast<QWidget *>(m_line)})
        addSubview(child);

    const BrandService &brand = BrandService::shared();
    brand.themeLabelWithIdentifierWithClass(m_position, QStringLiteral("playlist_position"),
                                            std::nullopt);
    brand.themeLabelWithIdentifierWithClass(m_title, QStringLiteral("playlist_title"),
                                            std::nullopt);
    brand.themeLabelWithIdentifierWithClass(m_duration, QStringLiteral("playlist_duration"),
                                            std::nullopt);
}

void AudioPlaylistCell::setModel(const AudioPlaylistCellModel &model)
{
    m_model = model;
    m_position->setText(model.position);
    m_title->setText(model.title);
    m_duration->setText(model.duration);
    const QString spoken = QStringList{model.position, model.title, model.duration}.join(u' ');
    setAccessibleName(spoken.trimmed());
    for (pt::Label *label : {m_position, m_title, m_duration})
        label->setFrame(QRectF());
    setNeedsLayout();
    layoutIfNeeded();
}

QRectF AudioPlaylistCell::contentFrame() const
{
    const qreal trailing = accessory() == Accessory::DisclosureIndicator ? kDisclosureWidth : 0;
    return QRectF(0, 0, std::max<qreal>(0, width() - trailing), height());
}

void AudioPlaylistCell::layoutSubviews()
{
    const QRectF content = contentFrame();
    const qreal height = content.height();
    // Position: 10 in from the leading edge, 30 wide, the full height (at least a row).
    m_position->setFrame(QRectF(10, 0, 30, std::max(kMinimumHeight, height)));
    // Duration: at the trailing edge, at most 50 wide.
    const qreal durationWidth =
        std::min(kDurationMaxWidth, std::ceil(m_duration->sizeThatFits(content.size()).width()));
    m_duration->setFrame(QRectF(content.right() - durationWidth, 0, durationWidth, height));
    // Title: between the two, 10 points from each, 10 from the top and the bottom.
    const qreal titleLeft = 10 + 30 + 10;
    const qreal titleRight = content.right() - durationWidth - 10;
    m_title->setFrame(QRectF(titleLeft, 10, std::max<qreal>(0, titleRight - titleLeft),
                             std::max<qreal>(0, height - 20)));
    // The title wraps over as many lines as the row has room for; a line that would be cut
    // in half is left out, and the last line shown ends with an ellipsis when words are left
    // over.
    const qreal lineHeight = QFontMetricsF(m_title->font()).lineSpacing();
    m_title->setNumberOfLines(
        lineHeight > 0 ? std::max(1, int(std::floor(m_title->frame().height() / lineHeight))) : 0);
    // The line spans the whole cell, indicator included.
    m_line->setFrame(QRectF(0, this->height() - 1, width(), 1));
}
