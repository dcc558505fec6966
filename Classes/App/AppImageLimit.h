#pragma once

#include <QtGlobal>

// How much of an image answer the image loader reads: the setting "image_max_body_megabytes"
// (the loader's default, 8 MB, when absent, not a number or not above 0; at most 1024).
namespace AppImageLimit {

// In bytes; 0 leaves the loader's default. Read afresh each time: the configuration loads
// after the services register. Any thread.
qint64 maxBodyBytes();

// Gives the shared image loader this limit.
void install();

} // namespace AppImageLimit
