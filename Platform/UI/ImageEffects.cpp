/*
 * Pixel effects on QImage: a repeated separable box blur with a tint laid over it, a colorize that
 * fills an image's shape with a colour and multiplies the image with it, and a one-colour image.
 * blur converts to premultiplied ARGB, copies the channels into planes of doubles, blurs each
 * plane along rows and then columns in every pass, composites the tint and converts back. A test
 * observer, held in a function-local static under a mutex, is the only state shared between calls
 * and is called at the start of every blur of a non-null image.
 */
#include "Platform/UI/ImageEffects.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace pt::ImageEffects {

namespace {

// One pass of a clamped box blur over a line of premultiplied channel values.
void boxBlurLine(const std::vector<double> &in, std::vector<double> &out, int radius)
{
    const int n = int(in.size());
    const double window = 2.0 * radius + 1;
    // Indices past either end read the edge value, so a radius longer than the line still works.
    auto at = [&](int i) { return in[std::clamp(i, 0, n - 1)]; };
    // The window sum slides, one value in and one out per step, so the cost does not grow with the
    // radius. For in {0, 10} and radius 1 the sum starts at 0 + 0 + 10 = 10, giving out[0] = 10/3;
    // it then gains at(2) - at(-1) = 10, giving out[1] = 20/3.
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += at(i);
    for (int i = 0; i < n; ++i) {
        out[i] = sum / window;
        sum += at(i + radius + 1) - at(i - radius);
    }
}

std::mutex observerMutex; // guards blurObserver(); set by tests, read by every blurring thread

std::function<void()> &blurObserver()
{
    static std::function<void()> observer;
    return observer;
}

void notifyBlurObserver()
{
    // Copied under the lock and called outside it, so the hook can itself call setBlurObserver
    // without locking the mutex twice.
    std::function<void()> observer;
    {
        std::lock_guard lock(observerMutex);
        observer = blurObserver();
    }
    if (observer)
        observer();
}

int toByte(double value)
{
    // Rounds to nearest and clamps: 255.6 gives 255, -0.4 gives 0.
    return std::clamp(int(std::lround(value)), 0, 255);
}

} // namespace

void setBlurObserver(std::function<void()> observer)
{
    std::lock_guard lock(observerMutex);
    // An empty function turns the hook off.
    blurObserver() = std::move(observer);
}

QImage blur(const QImage &image, int radius, int iterations, const QColor &tint, double tintAlpha)
{
    // A null image gives a null image and does not reach the observer.
    if (image.isNull())
        return {};
    notifyBlurObserver();
    // Blurring premultiplied channels keeps the colour of transparent pixels from bleeding into
    // their neighbours.
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = source.width();
    const int height = source.height();
    // Four planes of premultiplied channels, blurred along rows and then columns.
    std::vector<std::vector<double>> planes(4, std::vector<double>(size_t(width) * height));
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            const size_t i = size_t(y) * width + x;
            planes[0][i] = qRed(pixel);
            planes[1][i] = qGreen(pixel);
            planes[2][i] = qBlue(pixel);
            planes[3][i] = qAlpha(pixel);
        }
    }
    // A negative radius counts as 0, which skips every pass, as does iterations <= 0; the tint is
    // still applied.
    radius = std::max(0, radius);
    for (auto &plane : planes) {
        std::vector<double> in, out;
        for (int pass = 0; pass < iterations && radius > 0; ++pass) {
            // Rows are width long and columns height long, so the buffers are resized for each
            // direction.
            in.resize(width);
            out.resize(width);
            for (int y = 0; y < height; ++y) {
                std::copy_n(plane.begin() + size_t(y) * width, width, in.begin());
                boxBlurLine(in, out, radius);
                std::copy_n(out.begin(), width, plane.begin() + size_t(y) * width);
            }
            in.resize(height);
            out.resize(height);
            for (int x = 0; x < width; ++x) {
                for (int y = 0; y < height; ++y)
                    in[y] = plane[size_t(y) * width + x];
                boxBlurLine(in, out, radius);
                for (int y = 0; y < height; ++y)
                    plane[size_t(y) * width + x] = out[y];
            }
        }
    }
    // The tint goes over each pixel source-over, in premultiplied terms:
    // result = tint * a * pixelAlpha + pixel * (1 - a), so transparent stays transparent.
    const double a = std::clamp(tintAlpha, 0.0, 1.0) * tint.alphaF();
    // For a black tint at 0.25, an opaque channel of 200 becomes 0 + 200 * 0.75 = 150.
    const double tintRgb[3] = {tint.redF() * 255, tint.greenF() * 255, tint.blueF() * 255};
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            const double alpha = planes[3][i];
            const double coverage = alpha / 255.0;
            int channel[3];
            for (int c = 0; c < 3; ++c)
                channel[c] = std::min(toByte(tintRgb[c] * a * coverage + planes[c][i] * (1 - a)),
                                      toByte(alpha));
            line[x] = qRgba(channel[0], channel[1], channel[2], toByte(alpha));
        }
    }
    // Converted out of premultiplied form, and without alpha when the input had none.
    return result.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                          : QImage::Format_RGB32);
}

QImage colorize(const QImage &image, const QColor &color)
{
    if (image.isNull())
        return {};
    // Straight ARGB, so each channel is premultiplied here by its own alpha.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage result(source.size(), QImage::Format_ARGB32);
    result.setDevicePixelRatio(image.devicePixelRatio());
    const double ca = color.alphaF();
    const double cr = color.redF() * ca, cg = color.greenF() * ca,
                 cb = color.blueF() * ca; // premultiplied
    for (int y = 0; y < source.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const double sa = qAlpha(in[x]) / 255.0;
            const double s[3] = {qRed(in[x]) / 255.0 * sa, qGreen(in[x]) / 255.0 * sa,
                                 qBlue(in[x]) / 255.0 * sa};
            // The colour fill clipped by the image as a mask...
            const double da = ca * sa;
            const double d[3] = {cr * sa, cg * sa, cb * sa};
            // ...then the image drawn over it with the multiply blend mode.
            const double ra = sa + da - sa * da;
            double r[3];
            for (int c = 0; c < 3; ++c)
                r[c] = s[c] * d[c] + s[c] * (1 - da) + d[c] * (1 - sa);
            // A fully transparent pixel has sa = 0, so da = 0 and ra = 0; this skips the division.
            if (ra <= 0) {
                out[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            // Dividing by ra takes the result out of premultiplied form, as ARGB32 stores it.
            out[x] = qRgba(toByte(r[0] / ra * 255), toByte(r[1] / ra * 255),
                           toByte(r[2] / ra * 255), toByte(ra * 255));
        }
    }
    return result;
}

QImage solidImage(const QColor &color, const QSize &size)
{
    // An invalid or empty size falls back to 1 by 1, so the fill always has a non-null image.
    QImage image(size.isValid() && !size.isEmpty() ? size : QSize(1, 1), QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace pt::ImageEffects
