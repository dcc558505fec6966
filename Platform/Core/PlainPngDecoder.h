#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

namespace pt {

// Decodes the common kind of PNG straight through libpng: 8 bits per channel, RGB or RGBA,
// not interlaced, no palette, transparency key, gamma or colour-space chunk and no text. The
// answer has the pixels, format and resolution Qt's own PNG reader gives for such a file
// (RGB32 or ARGB32). Any other file, or a damaged one, answers nothing: read it with
// QImageReader instead. Needs no application object and no image-format plugin, so it runs
// on any thread at any time. The zlib checksum of the image data is not verified: the
// chunks' own checksums still are, and the files it is meant for ship with the application.
std::optional<QImage> decodePlainPng(const QString &path);

// Decodes such a file, opaque (RGB) and of even width and height, straight into an image of
// half its size: the pixels smoothlyReduced() gives from decodePlainPng()'s image, without the
// full-size image ever being made (the rows come from PngRowReader, two at a time). `halve` is
// asked with the file's size before the image data is read; the answer is nothing when it
// declines, or for any file decodePlainPng() leaves to Qt's reader, a damaged one, one with
// alpha, or one of odd size. Any thread.
std::optional<QImage> decodePlainPngHalved(const QString &path,
                                           const std::function<bool(const QSize &)> &halve);

} // namespace pt
