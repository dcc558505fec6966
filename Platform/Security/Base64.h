#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace pt {

// RFC 4648 Base64: standard alphabet, "=" padding, no line breaks.
QString base64Encode(const QByteArray &bytes);
// Nothing when the text holds anything but the alphabet and its padding.
std::optional<QByteArray> base64Decode(const QString &text);

} // namespace pt
