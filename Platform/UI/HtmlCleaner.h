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
//
// Tables are kept within what Qt lays out in a moment: Qt makes every table a full grid of its
// rows by its columns (spans and the cells they push aside included) and lays nested tables out
// again for every width it tries, so a few bytes of spans or nesting would cost minutes and
// hundreds of megabytes. A row or cell sits only where Qt looks for it (a row in a table or its
// head, body or foot, a cell in a row); elsewhere it gives way to its content.
inline constexpr int kMaxSpan = 64; // and at most the table's own columns or rows
// Grid cells of all the tables of one body: a few pages of tables.
inline constexpr int kMaxTableCells = 2048;
// A table inside a cell of a table inside a cell of a table, and no deeper.
inline constexpr int kMaxTableNesting = 3;

// What passed a bound and was left out, with everything inside it.
struct LeftOut
{
    int rows = 0;   // table rows past the cell bound
    int cells = 0;  // table cells past the cell bound
    int tables = 0; // tables nested past the nesting bound

    bool any() const { return rows > 0 || cells > 0 || tables > 0; }
};

struct Cleaned
{
    QString html;
    LeftOut leftOut;
};

Cleaned clean(const QString &html);

} // namespace pt::HtmlCleaner
