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

// Imports server HTML as a document that loads no resources: the text is cleaned first
// (HtmlCleaner: what loads, runs or styles things goes), then styled by the caller's own
// style sheet, which reaches the body as a page's style block would.
std::unique_ptr<QTextDocument> document(const QString &html, const QFont &defaultFont = QFont(),
                                        const QString &styleSheet = QString());
AttributedText attributedText(const QString &html, const QFont &defaultFont = QFont(),
                              const QString &styleSheet = QString());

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
