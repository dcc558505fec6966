#include "Platform/UI/HtmlCleaner.h"

#include "Platform/UI/DataImageHandler.h"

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

// Links a person may follow: web and mail addresses, and places in the page itself.
bool isSafeLink(const QByteArray &value)
{
    const QString text = QString::fromUtf8(value).trimmed();
    if (text.startsWith(QLatin1Char('#')))
        return true;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("mailto"));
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
            return isSafeLink(value) ? std::optional<QByteArray>(value.trimmed()) : std::nullopt;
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
            name == "width" || name == "colspan" || name == "rowspan")
            return isNumber(value) ? std::optional<QByteArray>(value.trimmed()) : std::nullopt;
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

class Writer
{
public:
    QByteArray out;

    void writeTree(xmlNode *start)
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

private:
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
            m_written.push_back(QByteArray());
            return true;
        }
        const bool written = rule.treatment == Treatment::Keep &&
                             m_writtenDepth < kMaxDepth && openTag(node, rule);
        if (rule.isVoid)
            return false;
        m_written.push_back(written ? rule.writtenAs : QByteArray());
        if (written)
            ++m_writtenDepth;
        return true;
    }

    void leave(const xmlNode *)
    {
        const QByteArray name = m_written.back();
        m_written.pop_back();
        if (name.isEmpty())
            return;
        --m_writtenDepth;
        out += "</" + name + ">";
    }

    bool openTag(const xmlNode *node, const Rule &rule)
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
        out += rule.isVoid ? " />" : ">";
        return true;
    }

    std::vector<QByteArray> m_written; // per element walked into: the name it was written as
    int m_writtenDepth = 0;
};

struct DocumentDeleter
{
    void operator()(xmlDoc *document) const { xmlFreeDoc(document); }
};

} // namespace

QString clean(const QString &html)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); }); // makes the parser safe on any thread

    QByteArray utf8 = html.toUtf8();
    // The parser stops at a NUL byte; the rest of the text would be lost silently.
    utf8.replace('\0', "\xEF\xBF\xBD");
    Writer writer;
    writer.out = "<html><body>";
    if (!utf8.isEmpty()) {
        const std::unique_ptr<xmlDoc, DocumentDeleter> document(
            htmlReadMemory(utf8.constData(), int(std::min<qsizetype>(utf8.size(), INT_MAX)),
                           nullptr, "UTF-8",
                           HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
        if (document) {
            for (xmlNode *node = document->children; node; node = node->next)
                writer.writeTree(node);
        }
    }
    writer.out += "</body></html>";
    return QString::fromUtf8(writer.out);
}

} // namespace pt::HtmlCleaner
