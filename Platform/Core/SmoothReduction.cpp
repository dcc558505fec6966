#include "Platform/Core/SmoothReduction.h"

#include <QPainter>
#include <algorithm>

namespace pt {

namespace {

// The painter's bilinear weights for an exact halving, in 256ths.
constexpr unsigned kFirstWeight = 129;
constexpr unsigned kSecondWeight = 256 - kFirstWeight;

constexpr unsigned blend(unsigned first, unsigned second)
{
    return (first * kFirstWeight + second * kSecondWeight) >> 8;
}

} // namespace

QImage::Format paintedFormat(const QImage &image)
{
    return image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

QImage smoothlyReduced(const QImage &image, const QSize &size)
{
    QImage reduced(size, paintedFormat(image));
    if (reduced.isNull())
        return reduced;
    reduced.fill(Qt::transparent);
    QPainter painter(&reduced);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image);
    painter.end();
    return reduced;
}

void halveRgbRows(const uchar *top, const uchar *bottom, int halfWidth, QRgb *out)
{
    // Rows first, as the painter blends them, in chunks a plain loop over bytes can take many
    // at a time; then each pair of pixels of the blended row.
    constexpr int kChunkPixels = 256;
    uchar rows[kChunkPixels * 2 * 3];
    for (int done = 0; done < halfWidth; done += kChunkPixels) {
        const int pixels = std::min(kChunkPixels, halfWidth - done);
        const int bytes = pixels * 2 * 3;
        const uchar *topChunk = top + size_t(done) * 6;
        const uchar *bottomChunk = bottom + size_t(done) * 6;
        for (int i = 0; i < bytes; ++i)
            rows[i] = uchar(blend(topChunk[i], bottomChunk[i]));
        QRgb *outChunk = out + done;
        for (int x = 0; x < pixels; ++x) {
            const uchar *left = rows + x * 6;
            outChunk[x] = qRgb(int(blend(left[0], left[3])), int(blend(left[1], left[4])),
                               int(blend(left[2], left[5])));
        }
    }
}

} // namespace pt
