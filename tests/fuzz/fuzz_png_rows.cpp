// The bundle's plain PNGs, read row by row as the launch image's halving decode reads them. Each
// chunk's checksum is put right before the reader sees the input: otherwise nearly every change
// the fuzzer makes would be refused at the first checksum, and the image data never reached.

#include "FuzzSupport.h"
#include "Platform/Core/PngRowReader.h"

#include <zlib.h>

namespace {

quint32 bigEndian32(const char *bytes)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes);
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3];
}

void putBigEndian32(char *bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i));
}

// Every whole chunk after the signature gets its right checksum.
void mendChecksums(QByteArray &file)
{
    qsizetype offset = 8;
    while (file.size() - offset >= 12) {
        const quint32 length = bigEndian32(file.constData() + offset);
        if (length > quint32(file.size() - offset - 12))
            return;
        char *chunk = file.data() + offset;
        const auto crc = quint32(crc32(crc32(0, nullptr, 0),
                                       reinterpret_cast<const Bytef *>(chunk + 4), length + 4));
        putBigEndian32(chunk + 8 + length, crc);
        offset += 12 + qsizetype(length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray file = fuzz::bytes(data, size);
    mendChecksums(file);
    std::optional<pt::PngRowReader> reader = pt::PngRowReader::open(file);
    if (!reader)
        return 0;
    const QSize imageSize = reader->size();
    PT_FUZZ_CHECK(imageSize.width() > 0 && imageSize.height() > 0);
    const qsizetype rowBytes = qsizetype(imageSize.width()) * 3;
    int rows = 0;
    while (const uchar *row = reader->nextRow()) {
        ++rows;
        PT_FUZZ_CHECK(rows <= imageSize.height());
        // The whole row is readable: the sanitizer finds a row shorter than it claims.
        volatile uchar sink = row[0] ^ row[rowBytes - 1];
        (void)sink;
    }
    // A file the reader calls whole gave every row.
    if (reader->finish())
        PT_FUZZ_CHECK(rows == imageSize.height());
    return 0;
}
