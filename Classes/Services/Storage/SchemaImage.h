#pragma once

#include "Services/Storage/NewDatabaseFile.h"

// The new database as the schema statements make it, made at build time by
// pt_make_schema_image with this build's SQLite (and kept compressed in the program).
namespace SchemaImage {

NewDatabaseFile::DatabaseImage image();

} // namespace SchemaImage
