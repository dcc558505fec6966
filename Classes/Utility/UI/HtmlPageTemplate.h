#pragma once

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

std::unique_ptr<QTextDocument> document(const QString &body);

} // namespace HtmlPageTemplate
