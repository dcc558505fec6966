#pragma once

#include "Platform/UI/LayoutConstraint.h"
#include "Platform/UI/View.h"

#include <QList>
#include <QPointer>
#include <QUrl>

class QScrollArea;
class PulsetideVideoPlayButton;

namespace pt {
class ImageView;
class Label;
} // namespace pt

// The scrolling layout the guide and unlock screens share: the artwork (under the
// transparent navigation bar) with the round play button over it, the heading, the body,
// and rows a screen adds below (the unlock screen's sign-in and help buttons).
//
// The artwork area keeps its picture's proportions while `artworkAspectRatio` wins over
// `artworkHeight` (the higher priority wins); otherwise it is `artworkHeight` high.
class EssentialsMediaPageView : public pt::View
{
    Q_OBJECT

public:
    static constexpr qreal Margin = 15;
    static constexpr qreal PlayButtonSize = 64;
    static constexpr qreal RowHeight = 44;

    explicit EssentialsMediaPageView(QWidget *parent = nullptr);

    pt::Label *heading() const { return m_heading; }
    pt::Label *body() const { return m_body; }
    pt::ImageView *artwork() const { return m_artwork; }
    PulsetideVideoPlayButton *playButton() const { return m_playButton; }
    QScrollArea *scrollArea() const { return m_scroll; }

    pt::LayoutConstraint &artworkAspectRatio() { return m_artworkAspectRatio; }
    pt::LayoutConstraint &artworkHeight() { return m_artworkHeight; }
    void setArtworkPriorities(float aspectRatio, float height);
    // The height the artwork area takes now.
    qreal artworkAreaHeight() const;

    // A row below the body; its height is read at every layout, a hidden row takes none.
    void addRow(QWidget *row, const pt::LayoutConstraint *height);

    // The artwork and video of a guide or program: the placeholder and a download for the
    // artwork, the play button for the video, the constraint priorities for the area. Links
    // other than http(s) count as none.
    void showMedia(const QUrl &artworkUrl, const QUrl &videoUrl);

    static QImage placeholderImage();

protected:
    void layoutSubviews() override;

private:
    void setArtworkImage(const QImage &image);
    qreal layOutContent(qreal width);

    struct Row
    {
        QPointer<QWidget> widget;
        const pt::LayoutConstraint *height = nullptr;
    };

    QScrollArea *m_scroll;
    pt::View *m_content;
    pt::ImageView *m_artwork;
    PulsetideVideoPlayButton *m_playButton;
    pt::Label *m_heading;
    pt::Label *m_body;
    QList<Row> m_rows;
    // Height over width of the artwork's picture; a photo's proportions until one is shown.
    pt::LayoutConstraint m_artworkAspectRatio{9.0 / 16.0, pt::LayoutConstraint::kRequired};
    // Leaves room for the navigation bar above the heading when there is no picture.
    pt::LayoutConstraint m_artworkHeight{64, pt::LayoutConstraint::kDefaultLow};
};
