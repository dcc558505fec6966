/*
 * Decides whether a reply may go out in brotli and produces the compressed body. acceptsBrotli
 * reads the client's Accept-Encoding, isCompressible checks the reply's content type, and
 * brotliCompressed encodes at the fixed quality below, giving nothing when the encoder cannot.
 */
#include "tools/brand-server/ReplyCompression.h"

#include <QList>
#include <brotli/encode.h>

namespace pt::brandserver {

namespace {

// The middle of brotli's range, where web servers compress answers made on the fly: a few
// milliseconds for a large class detail instead of tens at the highest quality.
constexpr int kQuality = 5;

} // namespace

bool acceptsBrotli(const QByteArray &acceptEncoding)
{
    // Only the first "br" entry decides: "gzip, br;q=0" gives false, and so does "br;q=0, br",
    // because that first entry returns before the second is read.
    for (const QByteArray &entry : acceptEncoding.split(',')) {
        const QList<QByteArray> parts = entry.split(';');
        if (parts.first().trimmed().toLower() != "br")
            continue;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts.at(i).trimmed().toLower();
            if (parameter.startsWith("q=")) {
                bool ok = false;
                const double weight = parameter.mid(2).toDouble(&ok);
                // A weight that does not parse, such as "q=abc", refuses brotli rather than
                // accepting it.
                return ok && weight > 0;
            }
        }
        // A "br" entry with no q parameter has the default weight, so it is accepted.
        return true;
    }
    return false;
}

bool isCompressible(const QByteArray &contentType)
{
    const QByteArray type = contentType.trimmed().toLower();
    return type.startsWith("application/json") || type.startsWith("text/");
}

std::optional<QByteArray> brotliCompressed(const QByteArray &body)
{
    size_t size = BrotliEncoderMaxCompressedSize(size_t(body.size()));
    // The encoder's bound is 0 when the input is too large for it to promise any output size.
    if (size == 0)
        return std::nullopt;
    QByteArray compressed(qsizetype(size), Qt::Uninitialized);
    if (!BrotliEncoderCompress(kQuality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                               size_t(body.size()),
                               reinterpret_cast<const uint8_t *>(body.constData()), &size,
                               reinterpret_cast<uint8_t *>(compressed.data())))
        return std::nullopt;
    // The encoder wrote the real output length back into size, so the buffer shrinks from the
    // worst-case bound to the bytes actually produced.
    compressed.truncate(qsizetype(size));
    return compressed;
}

} // namespace pt::brandserver
