#include "Platform/Core/PlainPngDecoder.h"

#include "Platform/Core/PngRowReader.h"
#include "Platform/Core/SmoothReduction.h"

#include <QFile>
#include <QImageReader>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <png.h>
#include <vector>

namespace pt {

namespace {

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};

// The read and info structures of one decode, destroyed together.
class PngReader
{
public:
    PngReader()
        : m_png(
              png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &ignoreError, &ignoreWarning))
    {
        if (m_png)
            m_info = png_create_info_struct(m_png);
    }
    ~PngReader() { png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr); }
    PngReader(const PngReader &) = delete;
    PngReader &operator=(const PngReader &) = delete;

    bool valid() const { return m_png && m_info; }
    png_structp png() const { return m_png; }
    png_infop info() const { return m_info; }

private:
    // libpng longjmps out of an error after this returns; nothing is printed.
    static void ignoreError(png_structp, png_const_charp) {}
    static void ignoreWarning(png_structp, png_const_charp) {}

    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

// Qt's image readers refuse an image whose pixels would take more than their allocation limit
// (128 MB unless the application sets another), and so do these: a file of a few bytes may
// declare any size, and that is checked before anything is allocated for it.
bool withinAllocationLimit(quint64 width, quint64 height)
{
    const int limitMegabytes = QImageReader::allocationLimit();
    if (limitMegabytes <= 0)
        return true;
    return width * height * 4 <= quint64(limitMegabytes) * 1024 * 1024;
}

// Chunks after which Qt's reader would give other pixels or other metadata than ours.
bool isPlain(png_structp png, png_infop info)
{
    if (png_get_bit_depth(png, info) != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return false;
    const int colorType = png_get_color_type(png, info);
    if (colorType != PNG_COLOR_TYPE_RGB && colorType != PNG_COLOR_TYPE_RGB_ALPHA)
        return false;
    constexpr png_uint_32 kOtherChunks = PNG_INFO_PLTE | PNG_INFO_tRNS | PNG_INFO_gAMA |
                                         PNG_INFO_cHRM | PNG_INFO_sRGB | PNG_INFO_iCCP |
                                         PNG_INFO_sBIT | PNG_INFO_oFFs | PNG_INFO_eXIf;
    if (png_get_valid(png, info, kOtherChunks) != 0)
        return false;
    png_textp text = nullptr;
    int textCount = 0;
    return png_get_text(png, info, &text, &textCount) == 0;
}

// Everything that may longjmp. The objects it fills live in the caller, so that no object
// with a destructor is changed in this frame between setjmp and a longjmp.
bool decodeInto(png_structp png, png_infop info, std::FILE *file, QImage &image,
                std::vector<png_bytep> &rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
#ifdef PNG_IGNORE_ADLER32
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(png, info);
    if (!isPlain(png, info))
        return false;
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!withinAllocationLimit(width, height))
        return false;
    const bool alpha = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB_ALPHA;
    image = QImage(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return false;
    // Qt's 32-bit formats are 0xAARRGGBB words: on a little-endian machine B, G, R, A bytes.
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        png_set_bgr(png);
        if (!alpha)
            png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    } else {
        png_set_swap_alpha(png);
        if (!alpha)
            png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
    }
    png_read_update_info(png, info);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.scanLine(int(y));
    png_read_image(png, rows.data());
    png_read_end(png, info);
    png_textp text = nullptr;
    int textCount = 0;
    if (png_get_text(png, info, &text, &textCount) != 0)
        return false;
    png_uint_32 xPerMeter = 0;
    png_uint_32 yPerMeter = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &xPerMeter, &yPerMeter, &unit) && unit == PNG_RESOLUTION_METER) {
        image.setDotsPerMeterX(int(xPerMeter));
        image.setDotsPerMeterY(int(yPerMeter));
    }
    return true;
}

} // namespace

std::optional<QImage> decodePlainPng(const QString &path)
{
    const std::unique_ptr<std::FILE, FileCloser> file(
        std::fopen(QFile::encodeName(path).constData(), "rb"));
    if (!file)
        return std::nullopt;
    PngReader reader;
    if (!reader.valid())
        return std::nullopt;
    QImage image;
    std::vector<png_bytep> rows;
    if (!decodeInto(reader.png(), reader.info(), file.get(), image, rows))
        return std::nullopt;
    return image;
}

std::optional<QImage> decodePlainPngHalved(const QString &path,
                                           const std::function<bool(const QSize &)> &halve)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<PngRowReader> rows = PngRowReader::open(file.readAll());
    if (!rows)
        return std::nullopt;
    const QSize size = rows->size();
    // What the whole decode refuses, this refuses too, though its own image is a quarter.
    if (!withinAllocationLimit(quint64(size.width()), quint64(size.height())))
        return std::nullopt;
    if (size.width() % 2 != 0 || size.height() % 2 != 0 || !halve(size))
        return std::nullopt;
    QImage image(size / 2, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    // Two pairs of rows, this one and the last: a pair the same as the last (the flat stretches
    // of a launch image) gives the same row again without blending it anew.
    const size_t rowBytes = size_t(size.width()) * 3;
    std::vector<uchar> rowPairs(rowBytes * 4);
    uchar *pair = rowPairs.data();
    uchar *lastPair = pair + rowBytes * 2;
    for (int y = 0; y < image.height(); ++y) {
        for (uchar *row : {pair, pair + rowBytes}) {
            const uchar *read = rows->nextRow();
            if (!read)
                return std::nullopt;
            std::memcpy(row, read, rowBytes);
        }
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (y > 0 && std::memcmp(pair, lastPair, rowBytes * 2) == 0)
            std::memcpy(line, image.constScanLine(y - 1), size_t(image.width()) * sizeof(QRgb));
        else
            halveRgbRows(pair, pair + rowBytes, image.width(), line);
        std::swap(pair, lastPair);
    }
    if (!rows->finish())
        return std::nullopt;
    return image;
}

} // namespace pt
