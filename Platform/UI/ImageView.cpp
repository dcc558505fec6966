/*
 * Draws one QImage inside the view, placed by a content mode, and can fetch that image by URL
 * through the shared ImageSource. setImageWithUrl shows the placeholder at once and tags the
 * request with a new generation number. Its callback holds a QPointer and that number, so a result
 * that arrives after the view is deleted, rebound or cancelled is dropped. cancelImageLoad and the
 * destructor move the generation on and cancel any pending load id. paintEvent maps the image's
 * device-independent size through targetRect.
 */
#include "Platform/UI/ImageView.h"

#include <QPainter>
#include <QPointer>
#include <mutex>

namespace pt {

ImageView::ImageView(QWidget *parent) : View(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents); // images take no touches unless asked
}

ImageView::~ImageView()
{
    cancelImageLoad();
}

void ImageView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void ImageView::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    update();
}

void ImageView::setImageWithUrl(const QUrl &url, const QImage &placeholder,
                                ImageSource::Done completion, int priority)
{
    // Cancelling first moves the generation on, so the previous load's callback no longer matches
    // and cannot replace this placeholder.
    cancelImageLoad();
    setImage(placeholder);
    m_boundUrl = url;
    ImageSource *source = ImageSource::shared();
    // With no valid URL or no source, the placeholder stays, m_boundUrl still holds the URL, and
    // the completion hears of the failure synchronously.
    if (!url.isValid() || !source) {
        if (completion)
            completion(
                {}, false,
                Error{QStringLiteral("image"), -1, QStringLiteral("no image source or URL")});
        return;
    }
    const quint64 generation = ++m_generation;
    QPointer<ImageView> self(this);
    m_loadId = source->load(url, priority,
                            [self, generation, completion](const QImage &image, bool fromNetwork,
                                                           std::optional<Error> error) {
                                // A result for a load that was replaced or cancelled is dropped.
                                if (!self || self->m_generation != generation)
                                    return;
                                // The load has finished, so there is nothing left to cancel.
                                self->m_loadId = 0;
                                // A failed load keeps the placeholder on screen.
                                if (!image.isNull())
                                    self->setImage(image);
                                if (completion)
                                    completion(image, fromNetwork, std::move(error));
                            });
}

void ImageView::cancelImageLoad()
{
    // This is bumped even with no load pending, so a callback already queued for an old load is
    // ignored.
    ++m_generation;
    if (m_loadId != 0) {
        if (ImageSource *source = ImageSource::shared())
            source->cancel(m_loadId);
        m_loadId = 0;
    }
    m_boundUrl = QUrl();
}

// Example: a 200x100 image in 100x100 bounds at the origin gives (0,25,100,50) for AspectFit and
// (-50,0,200,100) for AspectFill.
QRectF ImageView::targetRect(const QSizeF &imageSize, const QRectF &bounds, ContentMode mode)
{
    if (imageSize.isEmpty())
        return {};
    switch (mode) {
    case ContentMode::ScaleToFill:
        return bounds;
    case ContentMode::Center:
        return QRectF(bounds.center() - QPointF(imageSize.width() / 2, imageSize.height() / 2),
                      imageSize);
    case ContentMode::AspectFit:
    case ContentMode::AspectFill: {
        const QSizeF scaled = imageSize.scaled(bounds.size(), mode == ContentMode::AspectFit
                                                                  ? Qt::KeepAspectRatio
                                                                  : Qt::KeepAspectRatioByExpanding);
        return QRectF(bounds.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    }
    }
    // This is reached only for a value outside the enum.
    return bounds;
}

void ImageView::paintEvent(QPaintEvent *event)
{
    View::paintEvent(event);
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // AspectFill and Center can exceed the view, so drawing is clipped to it.
    painter.setClipRect(rect());
    painter.drawImage(targetRect(m_image.deviceIndependentSize(), QRectF(rect()), m_contentMode),
                      m_image);
}

} // namespace pt
