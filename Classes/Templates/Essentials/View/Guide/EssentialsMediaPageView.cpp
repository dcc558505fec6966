/*
 * Lays out a scrolling page by hand: the artwork, a centred play button, the heading, the body,
 * and rows added by screens. Every change (a new image, new priorities, an added row, a body
 * document arriving) calls `setNeedsLayout`. `layoutSubviews` fits the scroll area to the view,
 * then `layOutContent` places each child top to bottom at the view's width and returns the total
 * height, which becomes the content's frame. `showMedia` uses the two links to decide whether the
 * artwork area follows the picture's proportions or a fixed height, and whether the play button
 * shows. `setArtworkImage` updates the proportion from each picture.
 */
#include "Templates/Essentials/View/Guide/EssentialsMediaPageView.h"

#include "Platform/Core/BundleImages.h"
#include "Platform/Core/ImageSource.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Templates/Essentials/View/Guide/EssentialsMediaUrls.h"
#include "Templates/Essentials/View/Guide/PulsetideVideoPlayButton.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace {

pt::Label *makeTextLabel(QWidget *parent, const QString &name)
{
    auto *label = new pt::Label(QString(), parent);
    label->setObjectName(name);
    label->setNumberOfLines(0);
    return label;
}

} // namespace

EssentialsMediaPageView::EssentialsMediaPageView(QWidget *parent)
    : pt::View(parent), m_scroll(new QScrollArea(this)), m_content(new pt::View)
{
    setBackgroundColor(Qt::white);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A phone shows no scroll bars; the wheel still scrolls.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is not resized by the scroll area; `layoutSubviews` sets its frame, so it can
    // grow taller than the viewport and scroll.
    m_scroll->setWidgetResizable(false);
    // QScrollArea takes ownership of the content view, which was created without a parent.
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setBackgroundColor(Qt::white);

    m_artwork = new pt::ImageView(m_content);
    m_artwork->setObjectName(QStringLiteral("artwork"));
    m_artwork->setContentMode(pt::ImageView::ContentMode::AspectFill);
    m_artwork->setClipsToBounds(true);
    m_playButton = new PulsetideVideoPlayButton(QRectF(0, 0, PlayButtonSize, PlayButtonSize),
                                                PulsetideVideoPlayButton::Origin::Scene, m_content);
    m_playButton->setObjectName(QStringLiteral("playButton"));
    m_playButton->setAccessibleName(QStringLiteral("Play video"));
    m_heading = makeTextLabel(m_content, QStringLiteral("heading"));
    m_body = makeTextLabel(m_content, QStringLiteral("body"));
    // The body is laid out on a worker (its screens give it a document build); the page makes
    // room for it when it comes.
    connect(m_body, &pt::Label::documentArrived, this, &EssentialsMediaPageView::setNeedsLayout);
}

void EssentialsMediaPageView::setArtworkPriorities(float aspectRatio, float height)
{
    // Only the priorities change; the constants stay, so the ratio last taken from a picture
    // survives.
    m_artworkAspectRatio.priority = aspectRatio;
    m_artworkHeight.priority = height;
    setNeedsLayout();
}

qreal EssentialsMediaPageView::artworkAreaHeight() const
{
    // This is the frame from the last layout pass, not from one still pending.
    return m_artwork->frame().height();
}

void EssentialsMediaPageView::addRow(QWidget *row, const pt::LayoutConstraint *height)
{
    // The row is reparented into the content so it scrolls with the page. The page holds it only
    // through a QPointer, so a deleted row is skipped at layout.
    row->setParent(m_content);
    m_rows.append(Row{row, height});
    setNeedsLayout();
}

QImage EssentialsMediaPageView::placeholderImage()
{
    return pt::BundleImages::shared().image(QStringLiteral("essentials_guide_no_image"),
                                            QStringLiteral("png"));
}

void EssentialsMediaPageView::showMedia(const QUrl &artworkUrl, const QUrl &videoUrl)
{
    const QUrl artwork = EssentialsMediaUrls::webUrl(artworkUrl);
    const bool hasVideo = !EssentialsMediaUrls::webUrl(videoUrl).isEmpty();
    // There are three cases: artwork (with or without video), video only, and neither.
    if (!artwork.isEmpty()) {
        if (!hasVideo)
            m_playButton->setHidden(true);
        // The picture's proportions win over the fixed height while artwork is expected.
        setArtworkPriorities(pt::LayoutConstraint::kRequired, pt::LayoutConstraint::kDefaultLow);
        // The placeholder shows first, and its proportions set the ratio until the download
        // replaces it.
        setArtworkImage(placeholderImage());
        // The guarded pointer lets the callback do nothing if the page is destroyed before the
        // download finishes.
        QPointer<EssentialsMediaPageView> self(this);
        m_artwork->setImageWithUrl(
            artwork, m_artwork->image(),
            [self](const QImage &image, bool, const std::optional<pt::Error> &) {
                // A failed download keeps the placeholder.
                if (self && !image.isNull())
                    self->setArtworkImage(image);
            },
            pt::ImageSource::High);
    } else if (hasVideo) {
        // Video only: the placeholder fills the area behind the play button, and the priorities
        // stay as they were (by default the proportions win).
        setArtworkImage(placeholderImage());
    } else {
        // Neither link: the fixed height wins, and the page shows no picture and no play button.
        setArtworkPriorities(pt::LayoutConstraint::kDefaultLow, pt::LayoutConstraint::kRequired);
        setArtworkImage(QImage());
        m_playButton->setHidden(true);
    }
}

void EssentialsMediaPageView::setArtworkImage(const QImage &image)
{
    m_artwork->setImage(image);
    const QSizeF size = image.deviceIndependentSize();
    // A null image has an empty size, so the ratio keeps its last value. For example, a 1600×900
    // picture sets it to 0.5625.
    if (!size.isEmpty())
        m_artworkAspectRatio.constant = size.height() / size.width();
    setNeedsLayout();
}

void EssentialsMediaPageView::layoutSubviews()
{
    m_scroll->setGeometry(rect());
    // The view's own width: a hidden scroll area learns its viewport's size only when shown.
    const qreal width = bounds().width();
    const qreal height = layOutContent(width);
    // The content is at least as tall as the view, so a short page still fills the screen with
    // white.
    m_content->setFrame(QRectF(0, 0, width, std::max<qreal>(height, bounds().height())));
}

qreal EssentialsMediaPageView::layOutContent(qreal width)
{
    // For example, at width 375 with ratio 0.5625 the area is about 211 high; when the height
    // constraint wins, the area is its constant (64 by default).
    const qreal artworkHeight = m_artworkAspectRatio.winsOver(m_artworkHeight)
                                    ? width * m_artworkAspectRatio.constant
                                    : m_artworkHeight.constant;
    m_artwork->setFrame(QRectF(0, 0, width, artworkHeight));
    m_playButton->setFrame(QRectF((width - PlayButtonSize) / 2,
                                  (artworkHeight - PlayButtonSize) / 2, PlayButtonSize,
                                  PlayButtonSize));
    // Clamped at zero, so a view narrower than two margins never gets a negative text width.
    const qreal textWidth = std::max<qreal>(0, width - 2 * Margin);
    qreal y = artworkHeight + Margin;
    // A label that measures zero height adds no gap, so an empty heading leaves no space. The
    // heading is followed by a gap of 10, the body by a full margin.
    const auto place = [&](pt::Label *label, qreal gapAfter) {
        const qreal height = label->sizeThatFits(QSizeF(textWidth, 0)).height();
        label->setFrame(QRectF(Margin, y, textWidth, height));
        if (height > 0)
            y += height + gapAfter;
    };
    place(m_heading, 10);
    place(m_body, Margin);
    for (const Row &row : std::as_const(m_rows)) {
        if (!row.widget)
            continue;
        // The constraint's constant is read again on every pass. A hidden row, or one without a
        // constraint, gets zero height and no gap.
        const qreal height = row.widget->isHidden() || !row.height ? 0 : row.height->constant;
        // A pt::View takes a fractional frame; any other widget gets its geometry rounded to whole
        // pixels by toRect.
        if (auto *view = qobject_cast<pt::View *>(row.widget))
            view->setFrame(QRectF(Margin, y, textWidth, height));
        else
            row.widget->setGeometry(QRectF(Margin, y, textWidth, height).toRect());
        if (height > 0)
            y += height + 10;
    }
    // The returned height includes a bottom margin after the last placed item.
    return y + Margin;
}
