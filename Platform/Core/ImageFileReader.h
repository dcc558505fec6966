#pragma once

class QImageReader;

namespace pt {

// A reader given only a file name asks every image-format plugin whether it reads the file,
// loading each plugin library, before it tries the decoders built into Qt. For the formats Qt
// decodes itself (PNG above all) the reader is told the format from the file's suffix and
// goes straight to its own decoder; other files are left to the plugins.
void preferBuiltInDecoder(QImageReader &reader);

} // namespace pt
