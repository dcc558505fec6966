#pragma once

#include <QImage>
#include <QObject>
#include <QTextObjectInterface>
#include <optional>

namespace pt {

// Lays out and draws the images of a text document from the document's resources alone.
// Qt's own image handler opens the file an image names whenever the document gives it no
// resource (a relative src from server HTML is read from the working directory); this one
// never opens anything, so an image without a resource takes its given size, or none, and
// draws nothing.
class DataImageHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    // Puts the handler in place of Qt's for the document's current layout.
    static void install(QTextDocument &document);

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;
};

// The picture of a "data:" URL whose media type is a raster image (PNG, JPEG, GIF, BMP),
// decoded as that type only. Anything else, including SVG (which may name files of its own),
// gives nothing.
std::optional<QImage> imageFromDataUrl(const QUrl &url);

} // namespace pt
