#pragma once

#include <QByteArray>
#include <QSize>
#include <QtGlobal>
#include <memory>
#include <optional>

namespace pt {

// Reads the rows of a plain opaque PNG held in memory straight from its image data through
// zlib: 8-bit RGB, not interlaced, with no chunk but its resolution that Qt's reader would
// read differently (no palette, transparency key, gamma, colour space or text). Each row comes
// unfiltered, 3 bytes a pixel in R, G, B order. Every chunk's checksum is verified; the zlib
// stream's own is not (the chunks' cover it). Any other file, or a damaged one, fails.
class PngRowReader
{
public:
    // Nothing when the file is not such a PNG.
    static std::optional<PngRowReader> open(QByteArray file);

    PngRowReader(PngRowReader &&) noexcept;
    PngRowReader &operator=(PngRowReader &&) noexcept;
    ~PngRowReader();

    QSize size() const;
    // The next row, width * 3 bytes valid until the next call; null when the image data is
    // damaged or has no more rows.
    const uchar *nextRow();
    // After the last row: whether the data ended with it and the chunks after it are sound
    // and plain too.
    bool finish();

private:
    struct State;
    explicit PngRowReader(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace pt
