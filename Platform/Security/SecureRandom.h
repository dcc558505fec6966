#pragma once

#include <QByteArray>
#include <optional>

namespace pt {

// Bytes from the operating system's cryptographic random source; nothing when it fails.
std::optional<QByteArray> secureRandomBytes(int count);

} // namespace pt
