#include "Platform/Core/ImageFileReader.h"

#include <QFileInfo>
#include <QImageReader>

namespace pt {

void preferBuiltInDecoder(QImageReader &reader)
{
    // The formats of QtGui's own handlers; none of them comes from a plugin.
    static const QByteArrayList builtIn = {"png", "bmp", "pbm", "pgm", "ppm", "xbm", "xpm"};
    const QByteArray suffix = QFileInfo(reader.fileName()).suffix().toLower().toLatin1();
    if (!builtIn.contains(suffix))
        return;
    reader.setFormat(suffix);
    reader.setAutoDetectImageFormat(false);
}

} // namespace pt
