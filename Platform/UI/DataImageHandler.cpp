/*
 * Parses data: URLs into images and serves a text document's images from its resources alone.
 * parseDataUrl splits the header at the first comma and maps its media type to one of four raster
 * reader formats. isDataImageUrl needs only that step, while imageFromDataUrl also decodes the
 * payload as that single format and rejects pictures over the pixel limit. DataImageHandler,
 * registered on a document's layout by install, sizes each image from its width and height
 * properties or its resource image, and draws only images found as resources.
 */
#include "Platform/UI/DataImageHandler.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QTextDocument>
#include <QTextFormat>

namespace pt {

namespace {

QByteArray rasterFormatForMediaType(const QByteArray &mediaType)
{
    if (mediaType == "image/png")
        return QByteArrayLiteral("png");
    // Both media type spellings map to the same jpeg reader.
    if (mediaType == "image/jpeg" || mediaType == "image/jpg")
        return QByteArrayLiteral("jpeg");
    if (mediaType == "image/gif")
        return QByteArrayLiteral("gif");
    if (mediaType == "image/bmp")
        return QByteArrayLiteral("bmp");
    return {};
}

QImage resourceImage(QTextDocument *document, const QTextFormat &format)
{
    if (!document)
        return {};
    const QVariant data =
        document->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
    // Only a QImage resource counts; any other type gives a null image, which is drawn as nothing.
    if (data.userType() == QMetaType::QImage)
        return data.value<QImage>();
    return {};
}

struct DataUrl
{
    QByteArray format; // the image reader's name for the media type
    bool base64 = false;
    QByteArray payload; // still encoded
};

std::optional<DataUrl> parseDataUrl(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // data:[<media type>][;parameters][;base64],<data>
    const QByteArray text = url.path(QUrl::FullyEncoded).toLatin1();
    // The length is checked before the text is split or copied.
    if (text.size() > kMaxDataImageUrlLength)
        return std::nullopt;
    const qsizetype comma = text.indexOf(',');
    if (comma < 0)
        return std::nullopt;
    // The header is lowercased and split on ';'. The first part is the media type, and base64
    // applies only when it is the last part: "image/PNG;charset=x;base64" gives png with base64.
    QList<QByteArray> header = text.left(comma).toLower().split(';');
    DataUrl parsed;
    parsed.base64 = header.size() > 1 && header.last().trimmed() == "base64";
    // An empty or unknown media type yields an empty format, and the URL is rejected.
    parsed.format =
        rasterFormatForMediaType(QByteArray::fromPercentEncoding(header.first()).trimmed());
    if (parsed.format.isEmpty())
        return std::nullopt;
    parsed.payload = text.mid(comma + 1);
    return parsed;
}

bool withinPixelLimit(const QSize &size)
{
    // The product is widened to 64 bits so it cannot overflow int; 2048×2048 passes, 2049×2048
    // fails.
    return qint64(size.width()) * size.height() <= kMaxDataImagePixels;
}

} // namespace

void DataImageHandler::install(QTextDocument &document)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    // The layout is the handler's QObject parent, so the handler is deleted with the layout.
    layout->registerHandler(QTextFormat::ImageObject, new DataImageHandler(layout));
}

QSizeF DataImageHandler::intrinsicSize(QTextDocument *document, int, const QTextFormat &format)
{
    const QTextImageFormat imageFormat = format.toImageFormat();
    const bool hasWidth = imageFormat.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = imageFormat.hasProperty(QTextFormat::ImageHeight);
    // When both sizes are given, the resource is not looked up at all.
    if (hasWidth && hasHeight)
        return QSizeF(imageFormat.width(), imageFormat.height());
    const QImage image = resourceImage(document, format);
    if (image.isNull())
        return QSizeF(hasWidth ? imageFormat.width() : 0, hasHeight ? imageFormat.height() : 0);
    const QSizeF natural = image.deviceIndependentSize();
    // When one side is given, the other keeps the aspect ratio: width 200 for a 400×300 picture
    // gives 200×150.
    if (hasWidth)
        return QSizeF(imageFormat.width(),
                      imageFormat.width() * natural.height() / natural.width());
    if (hasHeight)
        return QSizeF(imageFormat.height() * natural.width() / natural.height(),
                      imageFormat.height());
    // A picture wider than the page is shown at the page's width, as a phone shows it,
    // instead of running off its edge.
    const qreal pageWidth = document->textWidth() - 2 * document->documentMargin();
    // A textWidth of 0 or below means no fixed page width, so the natural size stays. Text width
    // 320 and margin 4 give 312, and a 624×100 picture becomes 312×50.
    if (document->textWidth() > 0 && pageWidth > 0 && natural.width() > pageWidth)
        return QSizeF(pageWidth, pageWidth * natural.height() / natural.width());
    return natural;
}

void DataImageHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document,
                                  int, const QTextFormat &format)
{
    const QImage image = resourceImage(document, format);
    if (!image.isNull())
        painter->drawImage(rect, image);
}

bool isDataImageUrl(const QUrl &url)
{
    return parseDataUrl(url).has_value();
}

std::optional<QImage> imageFromDataUrl(const QUrl &url)
{
    const std::optional<DataUrl> parsed = parseDataUrl(url);
    if (!parsed)
        return std::nullopt;
    const bool base64 = parsed->base64;
    const QByteArray type = parsed->format;
    // The payload is percent-decoded first, then base64-decoded.
    QByteArray payload = QByteArray::fromPercentEncoding(parsed->payload);
    if (base64) {
        auto decoded =
            QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        payload = *decoded;
    }
    QBuffer buffer(&payload);
    QImageReader reader(&buffer, type);
    // Only the named type: no guessing from the content, which could pick a format that
    // reads further files.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // The header's size, before anything is allocated for the pixels (a reader that cannot
    // tell it is checked after decoding).
    const QSize announced = reader.size();
    // An invalid size (the reader cannot tell it) skips this check and relies on the one after
    // reading.
    if (announced.isValid() && !withinPixelLimit(announced))
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull() || !withinPixelLimit(image.size()))
        return std::nullopt;
    return image;
}

} // namespace pt
