#pragma once

#include <QString>

namespace pt::HtmlCleaner {

// Server HTML made safe and well nested for Qt's importer, which nests by its own rules (an
// unclosed void element such as <link> swallows everything after it) and would load what
// elements and attributes name.
//
// The text is parsed by libxml2's HTML parser (no network, errors and warnings silent) as a
// browser would, and written back as one <html><body> with void elements self-closed.
// Kept: text, paragraphs, headings, lists, emphasis, tables, line breaks and rules, links to
// web and mail addresses, and pictures carried in the text itself (raster "data:" images within
// the data-image size limit). Dropped with everything inside them: elements that load, run or
// style things (link, script, style, meta, base, iframe, frame, object, embed, applet, svg,
// audio, video, forms' controls, the head). Other elements give way to their content;
// attributes other than a short list of harmless ones go, so do event handlers and links to
// anything but http(s), mailto and fragments. Inline styles keep only plain declarations
// (no url(), imports or escapes).
QString clean(const QString &html);

} // namespace pt::HtmlCleaner
