// The entry of the module that holds libxml2 (see Platform/UI/HtmlCleanerModule.h).
#include "Platform/UI/HtmlCleaner.h"
#include "Platform/UI/HtmlCleanerModule.h"

extern "C" Q_DECL_EXPORT pt::HtmlCleanFunction pt_html_cleaner()
{
    return &pt::HtmlCleaner::clean;
}
