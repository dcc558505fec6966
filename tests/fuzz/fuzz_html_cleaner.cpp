// Server HTML through the cleaner (guide, unlock and settings bodies). Whatever the input, the
// cleaned markup holds only the elements and attributes the cleaner writes (no element it drops,
// no event handler, no link but web, mail and page links, no picture but a data: one, no style
// that calls url()), and the document it imports into, laid out and drawn, asks for no resource
// but data: pictures within the size limit and holds tables within the cleaner's bounds: spans,
// grid cells of all tables, and tables inside tables.

#include "FuzzSupport.h"
#include "Platform/UI/DataImageHandler.h"
#include "Platform/UI/HtmlCleaner.h"
#include "Platform/UI/TextImport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTextTable>

namespace {

// Every resource the document asks for, as it asks.
class RecordingDocument : public pt::NoResourceTextDocument
{
public:
    QList<std::pair<int, QUrl>> requests;

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        requests.append({type, name});
        return pt::NoResourceTextDocument::loadResource(type, name);
    }
};

const QSet<QString> &writtenElements()
{
    static const QSet<QString> names{
        "html", "body", "a",    "b",    "big", "blockquote", "center", "cite", "code",  "dd",
        "dfn",  "div",  "dl",   "dt",   "em",  "font",       "h1",     "h2",   "h3",    "h4",
        "h5",   "h6",   "i",    "kbd",  "li",  "nobr",       "ol",     "p",    "pre",   "s",
        "samp", "small", "span", "strong", "sub", "sup",     "table",  "tbody", "td",   "tfoot",
        "th",   "thead", "tr",  "tt",   "u",   "ul",         "var",    "br",   "hr",    "img"};
    return names;
}

const QSet<QString> &writtenAttributes()
{
    static const QSet<QString> names{
        "align", "dir",   "title",   "style", "href",        "name",        "src",
        "alt",   "width", "height",  "start", "value",       "type",        "color",
        "size",  "face",  "bgcolor", "valign", "nowrap",     "border",      "cellpadding",
        "cellspacing", "colspan", "rowspan"};
    return names;
}

void checkMarkup(const QString &cleaned)
{
    PT_FUZZ_CHECK(cleaned.startsWith(QLatin1String("<html><body>")) &&
                  cleaned.endsWith(QLatin1String("</body></html>")));
    // Text is escaped, so every '<' opens a tag the cleaner wrote.
    static const QRegularExpression tag(QStringLiteral("<(/?)([^ >/]*)([^>]*)>"));
    static const QRegularExpression attribute(QStringLiteral(" ([^ =]+)=\"([^\"]*)\""));
    for (auto tags = tag.globalMatch(cleaned); tags.hasNext();) {
        const QRegularExpressionMatch match = tags.next();
        PT_FUZZ_CHECK(writtenElements().contains(match.captured(2)));
        for (auto attributes = attribute.globalMatch(match.captured(3)); attributes.hasNext();) {
            const QRegularExpressionMatch pair = attributes.next();
            const QString name = pair.captured(1);
            const QString value = pair.captured(2).toLower();
            PT_FUZZ_CHECK(writtenAttributes().contains(name));
            if (name == QLatin1String("href"))
                PT_FUZZ_CHECK(value.startsWith(QLatin1String("http:")) ||
                              value.startsWith(QLatin1String("https:")) ||
                              value.startsWith(QLatin1String("mailto:")) ||
                              value.startsWith(QLatin1Char('#')));
            if (name == QLatin1String("src"))
                PT_FUZZ_CHECK(pt::isDataImageUrl(QUrl(pair.captured(2))));
            // No function that loads (url(), spelled with escapes or not) and no @import;
            // a font or colour name may hold the letters.
            if (name == QLatin1String("style"))
                PT_FUZZ_CHECK(!value.contains(QLatin1String("url(")) &&
                              !value.contains(QLatin1Char('\\')) &&
                              !value.contains(QLatin1Char('@')));
            if (name == QLatin1String("colspan") || name == QLatin1String("rowspan")) {
                const int span = value.toInt();
                PT_FUZZ_CHECK(span > 1 && span <= pt::HtmlCleaner::kMaxSpan);
            }
        }
    }
}

// The tables Qt made of the cleaned text: every one a grid of its rows by its columns.
void checkTables(QTextFrame *frame, int depth, qint64 &gridCells)
{
    const QList<QTextFrame *> children = frame->childFrames();
    for (QTextFrame *child : children) {
        int childDepth = depth;
        if (const auto *table = qobject_cast<QTextTable *>(child)) {
            childDepth = depth + 1;
            PT_FUZZ_CHECK(childDepth <= pt::HtmlCleaner::kMaxTableNesting);
            gridCells += qint64(table->rows()) * table->columns();
            PT_FUZZ_CHECK(gridCells <= pt::HtmlCleaner::kMaxTableCells);
            for (int row = 0; row < table->rows(); ++row) {
                for (int column = 0; column < table->columns(); ++column) {
                    const QTextTableCell cell = table->cellAt(row, column);
                    PT_FUZZ_CHECK(cell.rowSpan() <= pt::HtmlCleaner::kMaxSpan &&
                                  cell.columnSpan() <= pt::HtmlCleaner::kMaxSpan);
                }
            }
        }
        checkTables(child, childDepth, gridCells);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv); // fonts and documents need one; it lives for the run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString cleaned = pt::HtmlCleaner::clean(fuzz::text(data, size)).html;
    checkMarkup(cleaned);

    RecordingDocument document;
    document.setDefaultStyleSheet(QStringLiteral("body { font-size: 15px; color: #333; }"));
    document.setHtml(cleaned);
    qint64 gridCells = 0;
    checkTables(document.rootFrame(), 0, gridCells);
    document.setTextWidth(320);
    (void)document.size();
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    document.drawContents(&painter, QRectF(0, 0, 64, 64));
    for (const auto &[type, url] : document.requests) {
        PT_FUZZ_CHECK(type == QTextDocument::ImageResource);
        PT_FUZZ_CHECK(pt::isDataImageUrl(url));
    }
    return 0;
}
