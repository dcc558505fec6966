#include "Platform/UI/HtmlCleaner.h"

#include "Platform/UI/DataImageHandler.h"
#include "Platform/UI/HtmlTables.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <climits>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pt::HtmlCleaner {

namespace {

enum class Treatment {
    Keep,     // written out, with its allowed attributes
    Unwrap,   // left out, its content kept
    Drop,     // left out with everything inside it
    DropVoid, // a void element left out; what the parser put inside it follows it in the text
};

struct Rule
{
    Treatment treatment = Treatment::Unwrap;
    QByteArray writtenAs; // the name Qt's importer knows it by
    bool isVoid = false;
};

// Deeper elements give way to their content: Qt lays nested blocks and tables out
// recursively, and no page needs this many levels.
constexpr int kMaxDepth = 48;

const QHash<QByteArray, Rule> &rules()
{
    static const QHash<QByteArray, Rule> table = [] {
        QHash<QByteArray, Rule> rules;
        for (const char *name :
             {"a",  "b",   "big", "blockquote", "center", "cite",  "code",  "dd",  "dfn",
              "div", "dl", "dt",  "em",         "font",   "h1",    "h2",    "h3",  "h4",
              "h5", "h6",  "i",   "kbd",        "li",     "nobr",  "ol",    "p",   "pre",
              "s",  "samp", "small", "span",    "strong", "sub",   "sup",   "table", "tbody",
              "td", "tfoot", "th", "thead",     "tr",     "tt",    "u",     "ul",  "var"})
            rules.insert(name, {Treatment::Keep, name, false});
        for (const char *name : {"br", "hr", "img"})
            rules.insert(name, {Treatment::Keep, name, true});
        // Qt's importer knows these by older names.
        rules.insert("strike", {Treatment::Keep, "s", false});
        rules.insert("del", {Treatment::Keep, "s", false});
        rules.insert("ins", {Treatment::Keep, "u", false});
        // Blocks Qt's importer does not know would run into their neighbours' lines.
        for (const char *name : {"address", "article", "aside", "details", "figcaption", "figure",
                                 "footer", "header", "hgroup", "main", "nav", "section", "summary"})
            rules.insert(name, {Treatment::Keep, "div", false});
        // What loads, runs or styles things, and what only makes sense with it.
        for (const char *name :
             {"applet", "audio", "canvas", "frame", "frameset", "head", "iframe", "map", "math",
              "noframes", "noscript", "object", "script", "select", "style", "svg", "template",
              "textarea", "title", "video"})
            rules.insert(name, {Treatment::Drop, {}, false});
        // Void elements have no content: libxml2 2.9 does not know the newer ones (embed,
        // source, track, wbr) and nests the text after them inside them.
        for (const char *name : {"area", "base", "embed", "input", "keygen", "link", "meta",
                                 "param", "source", "track", "wbr"})
            rules.insert(name, {Treatment::DropVoid, {}, false});
        return rules;
    }();
    return table;
}

Rule ruleFor(const xmlNode *node)
{
    return rules().value(QByteArray(reinterpret_cast<const char *>(node->name)).toLower(), Rule{});
}

QByteArray propertyValue(const xmlAttr *attribute)
{
    xmlChar *value = xmlNodeGetContent(reinterpret_cast<const xmlNode *>(attribute));
    const QByteArray text(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return text;
}

bool isNumber(const QByteArray &value)
{
    const QByteArray trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 6)
        return false;
    for (const char c : trimmed) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Links a person may follow: web and mail addresses, and places in the page itself. The link
// is written as it was checked, without the spaces around it (any Unicode space, as a no-break
// space in front would otherwise stay in front of the scheme that was checked).
std::optional<QByteArray> safeLink(const QByteArray &value)
{
    const QString text = QString::fromUtf8(value).trimmed();
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool safe = text.startsWith(QLatin1Char('#')) ||
                      (url.isValid() && (scheme == QLatin1String("http") ||
                                         scheme == QLatin1String("https") ||
                                         scheme == QLatin1String("mailto")));
    return safe ? std::optional<QByteArray>(text.toUtf8()) : std::nullopt;
}

// Plain declarations only: no url(), image-set() or expression(), no @import, no escapes
// that could spell them. Colours may be written as rgb() or rgba().
QByteArray cleanStyle(const QByteArray &style)
{
    static const QHash<QByteArray, bool> allowed = [] {
        QHash<QByteArray, bool> names;
        for (const char *name :
             {"color", "background-color", "font-weight", "font-style", "font-size",
              "font-family", "text-decoration", "text-align", "text-indent", "vertical-align",
              "line-height", "white-space", "margin", "margin-top", "margin-bottom",
              "margin-left", "margin-right", "padding", "padding-top", "padding-bottom",
              "padding-left", "padding-right", "list-style-type"})
            names.insert(name, true);
        return names;
    }();
    static const QRegularExpression colourFunction(QStringLiteral("rgba?\\([0-9.,%\\s]*\\)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    QByteArrayList kept;
    for (const QByteArray &declaration : style.split(';')) {
        const qsizetype colon = declaration.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = declaration.left(colon).trimmed().toLower();
        const QByteArray value = declaration.mid(colon + 1).trimmed();
        if (!allowed.contains(name) || value.isEmpty())
            continue;
        QString rest = QString::fromUtf8(value);
        rest.remove(colourFunction);
        if (rest.contains(QLatin1Char('(')) || rest.contains(QLatin1Char(')')) ||
            rest.contains(QLatin1Char('\\')) || rest.contains(QLatin1Char('@')) ||
            rest.contains(QLatin1Char('<')) || rest.contains(QLatin1Char('>')))
            continue;
        kept.append(name + ": " + value);
    }
    return kept.join("; ");
}

// The attribute's value as it may be written, or nothing when the attribute goes.
std::optional<QByteArray> allowedAttribute(const QByteArray &element, const QByteArray &name,
                                           const QByteArray &value)
{
    if (name == "align" || name == "dir" || name == "title")
        return value;
    if (name == "style") {
        const QByteArray style = cleanStyle(value);
        return style.isEmpty() ? std::nullopt : std::optional<QByteArray>(style);
    }
    if (element == "a") {
        if (name == "href")
            return safeLink(value);
        if (name == "name")
            return value;
    }
    if (element == "img") {
        if (name == "alt")
            return value;
        if (name == "width" || name == "height")
            return isNumber(value) ? std::optional<QByteArray>(value.trimmed()) : std::nullopt;
        return std::nullopt; // the source is written by the element itself
    }
    if ((element == "ol" || element == "li") && (name == "start" || name == "value"))
        return isNumber(value) ? std::optional<QByteArray>(value.trimmed()) : std::nullopt;
    if ((element == "ol" || element == "ul" || element == "li") && name == "type")
        return value;
    if (element == "font" && (name == "color" || name == "size" || name == "face"))
        return value;
    if (element == "table" || element == "tr" || element == "td" || element == "th") {
        if (name == "bgcolor" || name == "valign" || name == "nowrap")
            return value;
        if (name == "border" || name == "cellpadding" || name == "cellspacing" ||
            name == "width")
            return isNumber(value) ? std::optional<QByteArray>(value.trimmed()) : std::nullopt;
        // colspan and rowspan are written by the cell itself, within its table's shape
    }
    return std::nullopt;
}

void appendEscaped(QByteArray &out, const char *text, bool inAttribute)
{
    if (!text)
        return;
    for (const char *c = text; *c; ++c) {
        switch (*c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += inAttribute ? "&quot;" : "\"";
            break;
        default:
            out += *c;
        }
    }
}

// A picture carried in the text, within the size limit; nothing for any other source.
std::optional<QByteArray> imageSource(const xmlNode *image)
{
    for (const xmlAttr *attribute = image->properties; attribute; attribute = attribute->next) {
        if (QByteArray(reinterpret_cast<const char *>(attribute->name)).toLower() != "src")
            continue;
        const QByteArray source = propertyValue(attribute).trimmed();
        if (isDataImageUrl(QUrl(QString::fromUtf8(source))))
            return source;
        return std::nullopt;
    }
    return std::nullopt;
}

// Walks a tree in document order without recursion (server text may nest deeply): enter(node)
// answers whether to walk into its children, and leave(node) follows the children of every
// node walked into.
template <typename Enter, typename Leave> void walkTree(xmlNode *start, Enter enter, Leave leave)
{
    xmlNode *node = start;
    for (;;) {
        const bool descend = enter(node);
        if (descend && node->children) {
            node = node->children;
            continue;
        }
        if (descend)
            leave(node);
        while (node != start && !node->next) {
            node = node->parent;
            leave(node);
        }
        if (node == start)
            break;
        node = node->next;
    }
}

QByteArray attributeValue(const xmlNode *node, const char *wanted)
{
    for (const xmlAttr *attribute = node->properties; attribute; attribute = attribute->next) {
        if (QByteArray(reinterpret_cast<const char *>(attribute->name)).toLower() == wanted)
            return propertyValue(attribute);
    }
    return {};
}

// The table part an element is kept as, or None for what is not kept or no table part.
TablePart keptTablePart(const xmlNode *node)
{
    if (node->type != XML_ELEMENT_NODE)
        return TablePart::None;
    const Rule rule = ruleFor(node);
    return rule.treatment == Treatment::Keep ? tablePartOf(rule.writtenAs) : TablePart::None;
}

// Every table's own shape, walked as the writer will walk it.
TableShapes measureTables(xmlNode *first)
{
    TableShapes shapes;
    TableContext context;
    std::vector<bool> opened; // per element walked into: whether it opened a table part
    const auto enter = [&](xmlNode *node) {
        if (node->type != XML_ELEMENT_NODE)
            return false;
        if (ruleFor(node).treatment == Treatment::Drop)
            return false;
        const TablePart part = keptTablePart(node);
        const bool opens = part != TablePart::None && placedIn(part, context.current());
        if (opens) {
            context.open(part);
            if (part == TablePart::Table)
                shapes.openTable(node);
            else if (part == TablePart::Row)
                shapes.openRow();
            else if (part == TablePart::Cell)
                shapes.addCell(spanNumber(attributeValue(node, "colspan")));
        }
        opened.push_back(opens);
        return true;
    };
    const auto leave = [&](xmlNode *) {
        const bool opens = opened.back();
        opened.pop_back();
        if (!opens)
            return;
        if (context.current() == TablePart::Table)
            shapes.closeTable();
        context.close();
    };
    for (xmlNode *node = first; node; node = node->next)
        walkTree(node, enter, leave);
    return shapes;
}

class Writer
{
public:
    explicit Writer(TableShapes shapes) : m_shapes(std::move(shapes)) {}

    QByteArray out;
    LeftOut leftOut;

    void writeTree(xmlNode *start)
    {
        walkTree(
            start, [this](xmlNode *node) { return enter(node); },
            [this](xmlNode *node) { leave(node); });
    }

private:
    // What an element walked into wrote: the name it closes with (empty when none), and the
    // table part it opened.
    struct Open
    {
        QByteArray writtenAs;
        TablePart part = TablePart::None;
    };

    // Writes what opens the node; true when its children are to be walked (and leave() called).
    bool enter(const xmlNode *node)
    {
        switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            appendEscaped(out, reinterpret_cast<const char *>(node->content), false);
            return false;
        case XML_ELEMENT_NODE:
            break;
        default: // comments, processing instructions, the document type
            return false;
        }
        const Rule rule = ruleFor(node);
        if (rule.treatment == Treatment::Drop)
            return false;
        if (rule.treatment == Treatment::DropVoid) {
            m_open.push_back({});
            return true;
        }
        bool mayWrite = rule.treatment == Treatment::Keep && m_writtenDepth < kMaxDepth;
        TablePart part = mayWrite ? tablePartOf(rule.writtenAs) : TablePart::None;
        // A table part where Qt would not look for it gives way to its content.
        if (part != TablePart::None && !placedIn(part, m_tableContext.current())) {
            mayWrite = false;
            part = TablePart::None;
        }
        std::optional<TableGrids::Spans> spans;
        if (!enterTablePart(node, part, spans))
            return false; // past a bound: left out with its content
        const bool written = mayWrite && openTag(node, rule, spans);
        if (rule.isVoid)
            return false;
        m_open.push_back({written ? rule.writtenAs : QByteArray(), part});
        if (written)
            ++m_writtenDepth;
        if (part != TablePart::None)
            m_tableContext.open(part);
        return true;
    }

    // Places a table, row or cell in the grids; false when it passes a bound.
    bool enterTablePart(const xmlNode *node, TablePart part,
                        std::optional<TableGrids::Spans> &spans)
    {
        switch (part) {
        case TablePart::Table:
            if (m_grids.openTable(m_shapes.shapeOf(node)))
                return true;
            ++leftOut.tables;
            return false;
        case TablePart::Row:
            if (m_grids.openRow())
                return true;
            ++leftOut.rows;
            return false;
        case TablePart::Cell:
            spans = m_grids.placeCell(spanNumber(attributeValue(node, "colspan")),
                                      spanNumber(attributeValue(node, "rowspan")));
            if (spans)
                return true;
            ++leftOut.cells;
            return false;
        case TablePart::Section:
        case TablePart::None:
            return true;
        }
        return true;
    }

    void leave(const xmlNode *)
    {
        const Open open = m_open.back();
        m_open.pop_back();
        if (open.part != TablePart::None) {
            m_tableContext.close();
            if (open.part == TablePart::Table)
                m_grids.closeTable();
        }
        if (open.writtenAs.isEmpty())
            return;
        --m_writtenDepth;
        out += "</" + open.writtenAs + ">";
    }

    bool openTag(const xmlNode *node, const Rule &rule,
                 const std::optional<TableGrids::Spans> &spans)
    {
        const QByteArray element = QByteArray(reinterpret_cast<const char *>(node->name)).toLower();
        std::optional<QByteArray> source;
        if (element == "img") {
            source = imageSource(node);
            if (!source)
                return false;
        }
        out += '<' + rule.writtenAs;
        if (source) {
            out += " src=\"";
            appendEscaped(out, source->constData(), true);
            out += '"';
        }
        for (const xmlAttr *attribute = node->properties; attribute;
             attribute = attribute->next) {
            const QByteArray name =
                QByteArray(reinterpret_cast<const char *>(attribute->name)).toLower();
            const auto value = allowedAttribute(element, name, propertyValue(attribute));
            if (!value)
                continue;
            out += ' ' + name + "=\"";
            appendEscaped(out, value->constData(), true);
            out += '"';
        }
        if (spans && spans->columns > 1)
            out += " colspan=\"" + QByteArray::number(spans->columns) + '"';
        if (spans && spans->rows > 1)
            out += " rowspan=\"" + QByteArray::number(spans->rows) + '"';
        out += rule.isVoid ? " />" : ">";
        return true;
    }

    const TableShapes m_shapes;
    TableGrids m_grids;
    TableContext m_tableContext;
    std::vector<Open> m_open; // per element walked into
    int m_writtenDepth = 0;
};

struct DocumentDeleter
{
    void operator()(xmlDoc *document) const { xmlFreeDoc(document); }
};

} // namespace

Cleaned clean(const QString &html)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); }); // makes the parser safe on any thread

    QByteArray utf8 = html.toUtf8();
    // The parser stops at a NUL byte; the rest of the text would be lost silently.
    utf8.replace('\0', "\xEF\xBF\xBD");
    std::unique_ptr<xmlDoc, DocumentDeleter> document;
    if (!utf8.isEmpty()) {
        document.reset(htmlReadMemory(utf8.constData(),
                                      int(std::min<qsizetype>(utf8.size(), INT_MAX)), nullptr,
                                      "UTF-8",
                                      HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                          HTML_PARSE_NOWARNING));
    }
    xmlNode *first = document ? document->children : nullptr;
    Writer writer(measureTables(first));
    writer.out = "<html><body>";
    for (xmlNode *node = first; node; node = node->next)
        writer.writeTree(node);
    writer.out += "</body></html>";
    return {QString::fromUtf8(writer.out), writer.leftOut};
}

} // namespace pt::HtmlCleaner
