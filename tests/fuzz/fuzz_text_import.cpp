// Text from the server shown through the text import: HTML pages (guides, unlock, settings)
// and markdown (exercise and settings cells). The first byte picks the importer.

#include "FuzzSupport.h"
#include "Platform/UI/TextImport.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv); // fonts and documents need one; it lives for the run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString input = fuzz::text(data + 1, size - 1);
    if (data[0] & 1) {
        pt::HtmlImport::attributedText(input);
    } else {
        pt::MarkdownRenderer renderer;
        renderer.render(input);
    }
    return 0;
}
