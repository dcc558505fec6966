/*
 * Lays out a routine row: a fixed-width position at the left, the title with an optional track
 * below it in the middle, and a capped-width duration at the right. framesForContentWidth derives
 * every frame and the row height from the model and the measured text. Both fittingHeightForWidth
 * and layoutContent use it, while the separator is placed separately on the cell itself.
 */
#include "Templates/Essentials/View/Detail/EssentialsDetailRoutineStandardCell.h"

#include "Platform/UI/Label.h"
#include "Services/Brand/BrandService.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailRowSeparator.h"

namespace {

// Builds a themed, vertically centred label. A lines value of 0 means unlimited wrapping.
pt::Label *makeLabel(const char *name, const char *styleIdentifier, Qt::Alignment alignment,
                     int lines)
{
    auto *label = new pt::Label;
    label->setObjectName(QString::fromLatin1(name));
    label->setTextAlignment(alignment | Qt::AlignVCenter);
    label->setNumberOfLines(lines);
    // The one-line labels (position, duration) are clipped; the others wrap at words.
    label->setLineBreakMode(lines == 1 ? pt::LineBreakMode::Clip : pt::LineBreakMode::WordWrap);
    BrandService::shared().themeLabelWithIdentifierWithClass(
        label, QString::fromLatin1(styleIdentifier), std::nullopt);
    return label;
}

qreal wrappedHeight(const pt::Label *label, qreal width)
{
    // A label with no text takes no height.
    return label->text().isEmpty() ? 0 : label->sizeThatFits(QSizeF(width, 0)).height();
}

} // namespace

EssentialsDetailRoutineStandardCell::EssentialsDetailRoutineStandardCell(QWidget *parent)
    : EssentialsDetailCell(cellIdentifier, parent),
      m_position(makeLabel("position", "essentials_detail_routine_position", Qt::AlignLeft, 1)),
      m_title(makeLabel("title", "essentials_detail_routine_title", Qt::AlignLeft, 0)),
      m_duration(makeLabel("duration", "essentials_detail_routine_duration", Qt::AlignRight, 1)),
      m_track(makeLabel("track", "essentials_detail_routine_track", Qt::AlignLeft, 0)),
      m_line(EssentialsDetailRowSeparator::make(this))
{
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::white);
    for (pt::Label *label : {m_position, m_title, m_duration, m_track})
        contentView()->addSubview(label);
}

void EssentialsDetailRoutineStandardCell::setRowData(const QVariant &data)
{
    if (data.canConvert<EssentialsDetailRoutineCellModel>())
        setModel(data.value<EssentialsDetailRoutineCellModel>());
}

void EssentialsDetailRoutineStandardCell::setModel(const EssentialsDetailRoutineCellModel &model)
{
    m_model = model;
    m_position->setText(model.position);
    m_title->setText(model.title);
    m_duration->setText(model.duration);
    m_track->setText(model.track);
    // Clears the old frames before the immediate layout below, so no label shows at a stale
    // position.
    for (pt::Label *label : {m_position, m_title, m_duration, m_track})
        label->setFrame(QRectF());
    setNeedsLayout();
    layoutIfNeeded();
}

EssentialsDetailRoutineStandardCell::Frames
EssentialsDetailRoutineStandardCell::framesForContentWidth(qreal width) const
{
    Frames frames;
    const bool hasTrack = m_model && !m_model->track.isEmpty();
    // The duration width is its natural width capped at 50, or 0 when there is no duration text.
    const qreal durationWidth =
        std::min(kMaximumDurationWidth,
                 m_duration->text().isEmpty() ? 0 : m_duration->sizeThatFits({}).width());
    const qreal textX = kMargin + kPositionWidth + kMargin;
    const qreal durationX = width - durationWidth;
    // Example: content width 355 and duration 70 capped to 50 give durationX 305, textX 50 and a
    // text width of 245.
    const qreal textWidth = std::max<qreal>(0, durationX - kMargin - textX);
    const qreal titleHeight = wrappedHeight(m_title, textWidth);
    const qreal trackHeight = hasTrack ? wrappedHeight(m_track, textWidth) : 0;

    qreal contentHeight = kMargin + titleHeight + kMargin;
    if (hasTrack)
        contentHeight += kTrackSpacing + trackHeight;
    // Example: title 20 with no track gives 40, raised to the 44 minimum. The same title with an
    // 18-high track gives 63.
    frames.height = std::max(kMinimumHeight, contentHeight);

    frames.position = QRectF(kMargin, 0, kPositionWidth, frames.height);
    frames.duration = QRectF(durationX, 0, durationWidth, frames.height);
    // Without a track the title fills the row down to 10 above its bottom.
    const qreal titleBottom = hasTrack ? kMargin + titleHeight : frames.height - kMargin;
    frames.title = QRectF(textX, kMargin, textWidth, std::max<qreal>(0, titleBottom - kMargin));
    const qreal trackTop = frames.title.bottom() + kTrackSpacing;
    // In the track example, the title sits at y 10 with height 20, the track starts at 35, and the
    // track height is 63 − 10 − 35 = 18.
    frames.track = QRectF(textX, trackTop, textWidth,
                          hasTrack ? std::max<qreal>(0, frames.height - kMargin - trackTop) : 0);
    return frames;
}

qreal EssentialsDetailRoutineStandardCell::fittingHeightForWidth(qreal width) const
{
    return framesForContentWidth(contentWidthForWidth(width)).height;
}

void EssentialsDetailRoutineStandardCell::layoutSubviews()
{
    EssentialsDetailCell::layoutSubviews();
    // The separator is placed after the base layout so it follows the cell's final size and is
    // raised above the other children.
    EssentialsDetailRowSeparator::place(m_line, size());
}

void EssentialsDetailRoutineStandardCell::layoutContent()
{
    const Frames frames = framesForContentWidth(contentView()->width());
    m_position->setFrame(frames.position);
    m_title->setFrame(frames.title);
    m_duration->setFrame(frames.duration);
    m_track->setFrame(frames.track);
}
