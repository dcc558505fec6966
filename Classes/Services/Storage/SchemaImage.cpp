#include "Services/Storage/SchemaImage.h"

#include <cstddef>

// Written by pt_make_schema_image (SchemaImageData.cpp in the build folder).
namespace SchemaImage::data {
extern const unsigned char compressed[];
extern const std::size_t compressedSize;
extern const qint64 size;
} // namespace SchemaImage::data

namespace SchemaImage {

NewDatabaseFile::DatabaseImage image()
{
    return {data::size,
            [] { return qUncompress(data::compressed, qsizetype(data::compressedSize)); }};
}

} // namespace SchemaImage
