#include "Services/Brand/SvgIcon.h"

#include "Services/Brand/SvgPathData.h"

#include <QPainter>
#include <QStringList>
#include <cmath>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>

namespace {

struct DocumentDeleter
{
    void operator()(xmlDoc *document) const { xmlFreeDoc(document); }
};
using Document = std::unique_ptr<xmlDoc, DocumentDeleter>;

bool isNamed(const xmlNode *node, const char *name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

QString attribute(const xmlNode *node, const char *name)
{
    for (const xmlAttr *attr = node->properties; attr; attr = attr->next) {
        if (xmlStrcmp(attr->name, BAD_CAST name) != 0)
            continue;
        xmlChar *value = xmlNodeListGetString(node->doc, attr->children, 1);
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(value));
        xmlFree(value);
        return text;
    }
    return {};
}

// A length such as "22", "22px" or "22.5"; units other than pixels count as pixels.
qreal length(const QString &text)
{
    QString number = text.trimmed();
    while (!number.isEmpty() && number.back().isLetter())
        number.chop(1);
    const qreal value = number.toDouble();
    return std::isfinite(value) ? value : 0;
}

QRectF viewBox(const QString &text)
{
    QString separated = text;
    separated.replace(QLatin1Char(','), QLatin1Char(' '));
    const QStringList parts = separated.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return {};
    qreal numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(numbers[i]))
            return {};
    }
    const QRectF box(numbers[0], numbers[1], numbers[2], numbers[3]);
    return box.isValid() ? box : QRectF();
}

void collectPaths(const xmlNode *node, QList<QPainterPath> &paths)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (isNamed(node, "path")) {
            QPainterPath path = SvgPathData::parse(attribute(node, "d"));
            if (attribute(node, "fill-rule") == QLatin1String("evenodd"))
                path.setFillRule(Qt::OddEvenFill);
            else
                path.setFillRule(Qt::WindingFill);
            if (!path.isEmpty())
                paths.append(path);
        }
        collectPaths(node->children, paths);
    }
}

} // namespace

namespace SvgIcon {

QRectF Picture::extent() const
{
    if (!viewBox.isEmpty())
        return viewBox;
    QRectF bounds;
    for (const QPainterPath &path : paths)
        bounds = bounds.united(path.boundingRect());
    return bounds;
}

std::optional<Picture> read(const QByteArray &svg)
{
    // NONET and no entity substitution: a picture from the bundle never reaches further.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    Document document(
        xmlReadMemory(svg.constData(), int(svg.size()), "icon.svg", nullptr, options));
    if (!document)
        return std::nullopt;
    const xmlNode *root = xmlDocGetRootElement(document.get());
    if (!root || !isNamed(root, "svg"))
        return std::nullopt;

    Picture picture;
    picture.viewBox = viewBox(attribute(root, "viewBox"));
    if (picture.viewBox.isEmpty()) {
        const QSizeF size(length(attribute(root, "width")), length(attribute(root, "height")));
        if (!size.isEmpty())
            picture.viewBox = QRectF(QPointF(0, 0), size);
    }
    collectPaths(root->children, picture.paths);
    return picture;
}

QImage render(const QByteArray &svg, const QSizeF &size, qreal scale, const QColor &color)
{
    const auto picture = read(svg);
    if (!picture)
        return {}; // the caller names the file
    const QSize pixels = (size * scale).toSize();
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);

    const QRectF extent = picture->extent();
    if (extent.isEmpty())
        return image;
    const qreal factor = std::min(size.width() / extent.width(), size.height() / extent.height());
    if (!std::isfinite(factor) || !std::isfinite(extent.right()) || !std::isfinite(extent.bottom()))
        return image; // a picture no painter can scale: nothing drawn
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate((size.width() - extent.width() * factor) / 2,
                      (size.height() - extent.height() * factor) / 2);
    painter.scale(factor, factor);
    painter.translate(-extent.topLeft());
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const QPainterPath &path : picture->paths)
        painter.drawPath(path);
    return image;
}

} // namespace SvgIcon
