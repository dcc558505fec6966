#pragma once

#include "Platform/UI/ImageView.h"
#include "Platform/UI/Nodes/DisplayNode.h"

#include <QImage>
#include <QUrl>
#include <functional>

namespace pt {

// An image (a QImage, never a QPixmap, so it can be set on any thread), or an image
// loaded by URL through the shared image source once the row is shown.
class ImageNode : public DisplayNode
{
public:
    // Main thread: what to do with a loaded image. The default sets it; a handler that
    // wants another presentation (a fade) sets it itself.
    using LoadHandler = std::function<void(ImageNode &node, const QImage &image, bool fromNetwork)>;

    ImageNode() = default;
    ~ImageNode() override;

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    ImageView::ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ImageView::ContentMode mode);

    // The placeholder shows until the image at the URL has loaded; a failed or empty load
    // leaves it. The load starts on the main thread when the node's row is shown.
    void setUrl(const QUrl &url, const QImage &placeholder = {});
    QUrl url() const { return m_url; }
    void setLoadHandler(LoadHandler handler) { m_loadHandler = std::move(handler); }

protected:
    void drawContent(QPainter &painter, const QRectF &bounds) const override;
    void didLoad() override;

private:
    void startLoad();

    QImage m_image;
    ImageView::ContentMode m_contentMode = ImageView::ContentMode::ScaleToFill;
    QUrl m_url;
    LoadHandler m_loadHandler;
    quint64 m_loadId = 0;     // main thread
    quint64 m_generation = 0; // main thread: a replaced load's answer is dropped
};

} // namespace pt
