#pragma once

#include <QByteArray>
#include <optional>

namespace pt::brandserver {

// Whether an Accept-Encoding value admits brotli: a "br" entry whose weight is not zero.
bool acceptsBrotli(const QByteArray &acceptEncoding);

// Whether a reply of this content type is worth compressing (JSON and text).
bool isCompressible(const QByteArray &contentType);

// The body in brotli at the quality web servers use for answers made per request; nothing when
// the encoder fails. The HTTP library's own brotli runs at the highest quality, which costs the
// fake server more per catalogue answer than the client spends reading it, so benchmarks
// against the server measured the server.
std::optional<QByteArray> brotliCompressed(const QByteArray &body);

} // namespace pt::brandserver
