#pragma once

#include <QString>

// HtmlCleaner's parser, libxml2, lives in a module opened on the first cleaning
// (Platform/Core/Modules.h): only page and guide bodies need it, never the first screen.
namespace pt {

inline constexpr const char *kHtmlCleanerModule = "pulsetide-html";
inline constexpr const char *kHtmlCleanerSymbol = "pt_html_cleaner";

using HtmlCleanFunction = QString (*)(const QString &html);
using HtmlCleanerFunction = HtmlCleanFunction (*)();

} // namespace pt
