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

// Server HTML to import, and the page it is shown on.
struct Page
{
    QString html;
    QFont defaultFont;
    // Reaches the body as a page's style block would.
    QString styleSheet;
    // Names the page in the log ("privacy", "guide 12").
    QString name;
};

// Imports server HTML as a document that loads no resources: the text is cleaned first
// (HtmlCleaner: what loads, runs or styles things goes, and tables past its bounds), then
// styled by the caller's own style sheet. What the cleaner left out for passing a bound is
// logged with the page's name. Any thread: the document belongs to the calling thread.
std::unique_ptr<QTextDocument> document(const Page &page);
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
