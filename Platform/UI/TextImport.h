#pragma once

#include "Platform/UI/AttributedText.h"

#include <QTextDocument>
#include <memory>

namespace pt {

// A text document that never loads anything: no file: or remote images, no style
// sheets by URL, whether named by an absolute, relative or file: URL. Text from the server
// is shown through it. Only pictures carried in the text itself ("data:" URLs of raster
// images) are shown.
class NoResourceTextDocument : public QTextDocument
{
    Q_OBJECT

public:
    explicit NoResourceTextDocument(QObject *parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

namespace HtmlImport {

// Imports HTML as a document that loads no resources. <style> blocks anywhere in the text
// (also in front of <html>, where Qt's parser would skip them) become the document's
// default style sheet, so they style the body as a browser would.
std::unique_ptr<QTextDocument> document(const QString &html, const QFont &defaultFont = QFont());
AttributedText attributedText(const QString &html, const QFont &defaultFont = QFont());

} // namespace HtmlImport

// Markdown to attributed text in given fonts and one colour. Raw HTML in the markdown
// stays literal text; nothing is loaded.
struct MarkdownRenderer
{
    QFont paragraphFont;
    QFont emphasisFont;
    QFont strongFont;
    QColor color{Qt::black};

    AttributedText render(const QString &markdown) const;
};

} // namespace pt
