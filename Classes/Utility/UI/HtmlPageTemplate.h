#pragma once

#include "Platform/UI/Label.h"

#include <QString>
#include <QTextDocument>
#include <memory>

// The page around server or bundle HTML on the unlock, guide and settings content screens:
// one style block (15 px, the brand's text font, #333) in front of the body. The body is
// cleaned and imported through the document that loads nothing, so it can name no file or
// remote resource that would be fetched, and its own style blocks are left out.
namespace HtmlPageTemplate {

// The template filled with a font name and a body (a null body counts as empty).
QString filled(const QString &fontName, const QString &body);
// What the template's style block holds for a font name.
QString styleSheet(const QString &fontName);

// The brand's text font at 15 is the font named in the style block; the bundled default
// family when the brand names none.
QString brandFontName();

// The page's document; `pageName` names it in the log ("privacy", "guide 12").
std::unique_ptr<QTextDocument> document(const QString &body, const QString &pageName = QString());
// The same, made on a worker and laid out there (pt::Label::setDocumentBuild): a body from the
// server may take longer to lay out than the main thread may spend. The brand's font is looked
// up here, on the calling thread.
pt::Label::DocumentBuild documentBuild(const QString &body, const QString &pageName);

} // namespace HtmlPageTemplate
