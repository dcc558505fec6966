#pragma once

#include "Platform/Core/ImageSource.h"
#include "Platform/UI/View.h"

namespace pt {

// Shows an image, or loads one by URL through the shared ImageSource.
class ImageView : public View
{
    Q_OBJECT

public:
    enum class ContentMode { ScaleToFill, AspectFit, AspectFill, Center };

    explicit ImageView(QWidget *parent = nullptr);
    ~ImageView() override;

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);

    // Shows the placeholder, then the loaded image when it arrives. A later bind or a
    // cancel drops the earlier load: its result is never shown or reported.
    void setImageWithUrl(const QUrl &url, const QImage &placeholder = {},
                         ImageSource::Done completion = {}, int priority = ImageSource::Normal);
    void cancelImageLoad();
    QUrl boundUrl() const { return m_boundUrl; }

    // Where an image of that size is drawn in the view for the content mode.
    static QRectF targetRect(const QSizeF &imageSize, const QRectF &bounds, ContentMode mode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    QUrl m_boundUrl;
    quint64 m_loadId = 0;
    quint64 m_generation = 0;
};

} // namespace pt
