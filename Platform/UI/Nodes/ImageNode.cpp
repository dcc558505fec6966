#include "Platform/UI/Nodes/ImageNode.h"

#include "Platform/Core/ImageSource.h"

#include <QPainter>
#include <memory>

namespace pt {

ImageNode::~ImageNode()
{
    // A load only starts on the main thread, so a node with one dies there.
    if (m_loadId != 0) {
        if (ImageSource *source = ImageSource::shared())
            source->cancel(m_loadId);
    }
}

void ImageNode::setImage(const QImage &image)
{
    m_image = image;
    setNeedsDisplay();
}

void ImageNode::setContentMode(ImageView::ContentMode mode)
{
    m_contentMode = mode;
    setNeedsDisplay();
}

void ImageNode::setUrl(const QUrl &url, const QImage &placeholder)
{
    m_url = url;
    m_image = placeholder;
    setNeedsDisplay();
    if (isLoaded())
        startLoad();
}

void ImageNode::didLoad()
{
    startLoad();
}

void ImageNode::startLoad()
{
    const quint64 generation = ++m_generation;
    if (m_loadId != 0) {
        if (ImageSource *source = ImageSource::shared())
            source->cancel(m_loadId);
        m_loadId = 0;
    }
    ImageSource *source = ImageSource::shared();
    if (!m_url.isValid() || !source)
        return;
    // The source answers on the main thread and never after cancel(), which the
    // destructor calls, so the node is alive whenever the answer arrives.
    m_loadId = source->load(
        m_url, ImageSource::Normal,
        [this, generation](const QImage &image, bool fromNetwork, std::optional<Error>) {
            if (generation != m_generation)
                return;
            m_loadId = 0;
            if (image.isNull())
                return;
            if (m_loadHandler)
                m_loadHandler(*this, image, fromNetwork);
            else
                setImage(image);
        });
}

void ImageNode::drawContent(QPainter &painter, const QRectF &bounds) const
{
    if (m_image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(bounds, Qt::IntersectClip);
    painter.drawImage(ImageView::targetRect(m_image.deviceIndependentSize(), bounds, m_contentMode),
                      m_image);
    painter.restore();
}

} // namespace pt
