#pragma once

#include "Platform/UI/HtmlCleaner.h"

// HtmlCleaner's parser, libxml2, lives in a module opened on the first cleaning
// (Platform/Core/Modules.h): only page and guide bodies need it, never the first screen.
namespace pt {

inline constexpr const char *kHtmlCleanerModule = "pulsetide-html";
inline constexpr const char *kHtmlCleanerSymbol = "pt_html_cleaner";
// Raised whenever the table below changes, so that a module of another build is not called.
inline constexpr int kHtmlCleanerModuleVersion = 2;

struct HtmlCleanerModule
{
    int version = kHtmlCleanerModuleVersion;
    HtmlCleaner::Cleaned (*clean)(const QString &html) = nullptr;
};

} // namespace pt
