#pragma once

#include "Platform/UI/ListView.h"
#include "View/Audio/AudioPlaylistCellModel.h"

namespace pt {
class Label;
class View;
} // namespace pt

// A row of the playlist screen: the track's position, its title (as many lines as it takes)
// and its duration, over a clear background with a thin white line at the bottom.
class AudioPlaylistCell : public pt::ListCell
{
    Q_OBJECT

public:
    static inline const QString cellIdentifier = QStringLiteral("AudioPlaylistCell");

    explicit AudioPlaylistCell(QWidget *parent = nullptr);

    void setModel(const AudioPlaylistCellModel &model);
    const AudioPlaylistCellModel &model() const { return m_model; }

    pt::Label *positionLabel() const { return m_position; }
    pt::Label *titleLabel() const { return m_title; }
    pt::Label *durationLabel() const { return m_duration; }
    pt::View *line() const { return m_line; }
    // The part of the cell the labels lie in: all of it but the disclosure indicator.
    QRectF contentFrame() const;

protected:
    void layoutSubviews() override;

private:
    AudioPlaylistCellModel m_model;
    pt::Label *m_position;
    pt::Label *m_title;
    pt::Label *m_duration;
    pt::View *m_line;
};
