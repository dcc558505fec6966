/*
 * Declares the routine row cell. Its constants set the fixed margins and widths, and the private
 * Frames value carries the rectangles that framesForContentWidth computes and layoutContent
 * applies.
 */
#pragma once

#include "Templates/Essentials/View/Detail/EssentialsDetailCell.h"
#include "Templates/Essentials/View/Detail/EssentialsDetailRoutineCellModel.h"

#include <optional>

namespace pt {
class Label;
}

// A routine row: position at the left, the title (with the paired track's title below it
// when there is one) in the middle, the duration at the right, a separator along the bottom.
class EssentialsDetailRoutineStandardCell : public EssentialsDetailCell
{
    Q_OBJECT

public:
    static inline const QString cellIdentifier =
        QStringLiteral("EssentialsDetailRoutineStandardCell");
    // Margin used at the left, above and below the text, and between columns.
    static constexpr qreal kMargin = 10;
    // Gap between the title and the track below it.
    static constexpr qreal kTrackSpacing = 5;
    static constexpr qreal kPositionWidth = 30;
    // Floor on the row height, applied even when the text is shorter.
    static constexpr qreal kMinimumHeight = 44;
    // Upper bound on the measured duration width; longer text is clipped by the one-line label.
    static constexpr qreal kMaximumDurationWidth = 50;

    explicit EssentialsDetailRoutineStandardCell(QWidget *parent = nullptr);

    const std::optional<EssentialsDetailRoutineCellModel> &model() const { return m_model; }
    // Sets the texts and lays the row out at once.
    void setModel(const EssentialsDetailRoutineCellModel &model);
    void setRowData(const QVariant &data) override;
    qreal fittingHeightForWidth(qreal width) const override;

    pt::Label *position() const { return m_position; }
    pt::Label *title() const { return m_title; }
    pt::Label *duration() const { return m_duration; }
    pt::Label *track() const { return m_track; }
    pt::View *line() const { return m_line; }

protected:
    void layoutSubviews() override;
    void layoutContent() override;

private:
    // Content-view rectangles for the four labels, plus the row height they need.
    struct Frames
    {
        QRectF position, title, duration, track;
        qreal height = 0;
    };
    Frames framesForContentWidth(qreal width) const;

    std::optional<EssentialsDetailRoutineCellModel> m_model;
    pt::Label *m_position;
    pt::Label *m_title;
    pt::Label *m_duration;
    pt::Label *m_track;
    // Child of the cell, so it is not inside the content view.
    pt::View *m_line;
};
