#include "Platform/Core/PngRowReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace pt {

namespace {

constexpr uchar kSignature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
constexpr int kBytesPerPixel = 3;
// Sides far beyond any screen's images, so that no row's byte count comes near overflowing.
constexpr quint32 kMaxSide = 1 << 16;

constexpr quint32 bigEndian32(const uchar *bytes)
{
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
}

constexpr quint32 chunkType(const char (&name)[5])
{
    return quint32(uchar(name[0])) << 24 | quint32(uchar(name[1])) << 16 |
           quint32(uchar(name[2])) << 8 | uchar(name[3]);
}

constexpr quint32 kIHDR = chunkType("IHDR");
constexpr quint32 kIDAT = chunkType("IDAT");
constexpr quint32 kIEND = chunkType("IEND");

// Chunks after which Qt's reader would give other pixels or other metadata than these rows.
bool changesWhatQtReads(quint32 type)
{
    static constexpr quint32 kTypes[] = {chunkType("PLTE"), chunkType("tRNS"), chunkType("gAMA"),
                                         chunkType("cHRM"), chunkType("sRGB"), chunkType("iCCP"),
                                         chunkType("sBIT"), chunkType("oFFs"), chunkType("eXIf"),
                                         chunkType("tEXt"), chunkType("zTXt"), chunkType("iTXt")};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// A chunk no decoder may skip: its type starts with a capital.
bool isCritical(quint32 type)
{
    return (type & 0x20000000u) == 0;
}

struct Chunk
{
    quint32 type = 0;
    const uchar *data = nullptr;
    quint32 length = 0;
};

// A chunk's type is four ASCII letters; libpng, and Qt's reader with it, refuse any other.
bool isValidType(const uchar *type)
{
    return std::all_of(type, type + 4,
                       [](uchar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// The chunks of a file one after another, each only when its type is valid and its checksum
// holds.
class Chunks
{
public:
    Chunks(const uchar *data, qsizetype size) : m_data(data), m_size(size) {}

    // Nothing at the end of the file or at damage.
    std::optional<Chunk> next()
    {
        if (m_size - m_offset < 12)
            return std::nullopt;
        const uchar *start = m_data + m_offset;
        const quint32 length = bigEndian32(start);
        if (length > quint32(m_size - m_offset - 12) || !isValidType(start + 4))
            return std::nullopt;
        const quint32 stored = bigEndian32(start + 8 + length);
        if (crc32(crc32(0, nullptr, 0), start + 4, length + 4) != stored)
            return std::nullopt;
        m_offset += 12 + qsizetype(length);
        return Chunk{bigEndian32(start + 4), start + 8, length};
    }

private:
    const uchar *m_data;
    qsizetype m_size;
    qsizetype m_offset = sizeof(kSignature);
};

int paeth(int left, int up, int upLeft)
{
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft)
        return left;
    return toUp <= toUpLeft ? up : upLeft;
}

// Undoes a row's filter against the row above (zeros above the first).
bool unfilter(uchar filter, uchar *row, const uchar *above, qsizetype bytes)
{
    constexpr qsizetype b = kBytesPerPixel;
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (qsizetype i = b; i < bytes; ++i)
            row[i] = uchar(row[i] + row[i - b]);
        return true;
    case 2:
        for (qsizetype i = 0; i < bytes; ++i)
            row[i] = uchar(row[i] + above[i]);
        return true;
    case 3:
        for (qsizetype i = 0; i < b; ++i)
            row[i] = uchar(row[i] + (above[i] >> 1));
        for (qsizetype i = b; i < bytes; ++i)
            row[i] = uchar(row[i] + ((row[i - b] + above[i]) >> 1));
        return true;
    case 4:
        for (qsizetype i = 0; i < b; ++i)
            row[i] = uchar(row[i] + above[i]);
        for (qsizetype i = b; i < bytes; ++i)
            row[i] = uchar(row[i] + paeth(row[i - b], above[i], above[i - b]));
        return true;
    default:
        return false;
    }
}

} // namespace

struct PngRowReader::State
{
    explicit State(QByteArray bytes)
        : file(std::move(bytes)),
          chunks(reinterpret_cast<const uchar *>(file.constData()), file.size())
    {
    }
    ~State()
    {
        if (streamOpen)
            inflateEnd(&stream);
    }
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    // Feeds the next image data chunk to zlib; false when the image data has ended.
    bool feed();

    QByteArray file;
    Chunks chunks;
    QSize size;
    qsizetype rowBytes = 0;
    z_stream stream{};
    bool streamOpen = false;
    bool streamEnded = false;
    // The chunk that followed the image data, once reached.
    std::optional<Chunk> afterData;
    int rowsLeft = 0;
    // A filter byte and a row, twice: the row read last and the one above it.
    std::vector<uchar> rows;
    uchar *current = nullptr;
    uchar *above = nullptr;
};

bool PngRowReader::State::feed()
{
    if (afterData)
        return false;
    std::optional<Chunk> chunk = chunks.next();
    if (!chunk || chunk->type != kIDAT) {
        // An end without IEND is damage, which finish() tells.
        afterData = chunk ? *chunk : Chunk{};
        return false;
    }
    stream.next_in = const_cast<Bytef *>(chunk->data);
    stream.avail_in = chunk->length;
    return true;
}

std::optional<PngRowReader> PngRowReader::open(QByteArray file)
{
    if (file.size() < qsizetype(sizeof(kSignature)) ||
        std::memcmp(file.constData(), kSignature, sizeof(kSignature)) != 0)
        return std::nullopt;
    auto state = std::make_unique<State>(std::move(file));
    const std::optional<Chunk> header = state->chunks.next();
    if (!header || header->type != kIHDR || header->length != 13)
        return std::nullopt;
    const quint32 width = bigEndian32(header->data);
    const quint32 height = bigEndian32(header->data + 4);
    const uchar *format = header->data + 8;
    // 8-bit RGB, deflate, adaptive filters, not interlaced.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || format[0] != 8 ||
        format[1] != 2 || format[2] != 0 || format[3] != 0 || format[4] != 0)
        return std::nullopt;
    for (;;) {
        const std::optional<Chunk> chunk = state->chunks.next();
        if (!chunk || changesWhatQtReads(chunk->type))
            return std::nullopt;
        if (chunk->type == kIDAT) {
            state->stream.next_in = const_cast<Bytef *>(chunk->data);
            state->stream.avail_in = chunk->length;
            break;
        }
        if (isCritical(chunk->type))
            return std::nullopt;
    }
    if (inflateInit(&state->stream) != Z_OK)
        return std::nullopt;
    state->streamOpen = true;
    // The chunks' checksums already cover the data.
    inflateValidate(&state->stream, 0);
    state->size = QSize(int(width), int(height));
    state->rowBytes = qsizetype(width) * kBytesPerPixel;
    state->rowsLeft = int(height);
    state->rows.assign(size_t(state->rowBytes + 1) * 2, 0);
    state->current = state->rows.data();
    state->above = state->current + state->rowBytes + 1;
    return PngRowReader(std::move(state));
}

PngRowReader::PngRowReader(std::unique_ptr<State> state) : m_state(std::move(state)) {}
PngRowReader::PngRowReader(PngRowReader &&) noexcept = default;
PngRowReader &PngRowReader::operator=(PngRowReader &&) noexcept = default;
PngRowReader::~PngRowReader() = default;

QSize PngRowReader::size() const
{
    return m_state->size;
}

const uchar *PngRowReader::nextRow()
{
    State &s = *m_state;
    if (s.rowsLeft == 0 || s.streamEnded)
        return nullptr;
    std::swap(s.current, s.above);
    s.stream.next_out = s.current;
    s.stream.avail_out = uInt(s.rowBytes + 1);
    while (s.stream.avail_out > 0) {
        if (s.stream.avail_in == 0 && !s.feed())
            return nullptr;
        const int result = inflate(&s.stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            s.streamEnded = true;
            if (s.stream.avail_out > 0)
                return nullptr;
        } else if (result != Z_OK && !(result == Z_BUF_ERROR && s.stream.avail_in == 0)) {
            return nullptr;
        }
    }
    if (!unfilter(s.current[0], s.current + 1, s.above + 1, s.rowBytes))
        return nullptr;
    --s.rowsLeft;
    return s.current + 1;
}

bool PngRowReader::finish()
{
    State &s = *m_state;
    if (s.rowsLeft != 0)
        return false;
    // The stream ends with the last row: its end marker and check value may still wait.
    while (!s.streamEnded) {
        if (s.stream.avail_in == 0 && !s.feed())
            return false;
        uchar extra = 0;
        s.stream.next_out = &extra;
        s.stream.avail_out = 1;
        const int result = inflate(&s.stream, Z_NO_FLUSH);
        if (s.stream.avail_out == 0)
            return false;
        if (result == Z_STREAM_END)
            s.streamEnded = true;
        else if (result != Z_OK && !(result == Z_BUF_ERROR && s.stream.avail_in == 0))
            return false;
    }
    // Nothing more in the data, then plain chunks up to the end.
    if (s.stream.avail_in != 0)
        return false;
    std::optional<Chunk> chunk = s.afterData;
    if (!chunk)
        chunk = s.chunks.next();
    for (; chunk; chunk = s.chunks.next()) {
        if (chunk->type == kIEND)
            return true;
        if (changesWhatQtReads(chunk->type) || isCritical(chunk->type))
            return false;
    }
    return false;
}

} // namespace pt
