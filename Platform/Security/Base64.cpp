/*
 * Converts bytes to and from standard padded Base64 text; decoding yields nothing unless the whole
 * text is valid.
 */
#include "Platform/Security/Base64.h"

namespace pt {

QString base64Encode(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64Encoding));
}

std::optional<QByteArray> base64Decode(const QString &text)
{
    // Characters outside Latin-1 become '?', which is not Base64, so such text also fails to
    // decode.
    auto result = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return std::move(result.decoded);
}

} // namespace pt
