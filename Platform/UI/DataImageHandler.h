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

// Pictures in server text are bounded: the URL's length (what the text carries) and the
// decoded picture's pixels (what memory it takes), so that one body cannot take the memory of
// the application.
inline constexpr qsizetype kMaxDataImageUrlLength = 1024 * 1024;
inline constexpr qint64 kMaxDataImagePixels = 2048 * 2048;

// A "data:" URL of a raster image type (PNG, JPEG, GIF, BMP) within the length limit; its
// content is not looked at.
bool isDataImageUrl(const QUrl &url);

// The picture of a "data:" URL whose media type is a raster image (PNG, JPEG, GIF, BMP),
// decoded as that type only, within both limits. Anything else, including SVG (which may name
// files of its own), gives nothing.
std::optional<QImage> imageFromDataUrl(const QUrl &url);

} // namespace pt
