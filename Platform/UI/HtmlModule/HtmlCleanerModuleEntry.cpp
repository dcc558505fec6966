// The entry of the module that holds libxml2 (see Platform/UI/HtmlCleanerModule.h).
#include "Platform/UI/HtmlCleaner.h"
#include "Platform/UI/HtmlCleanerModule.h"

extern "C" Q_DECL_EXPORT const pt::HtmlCleanerModule *pt_html_cleaner()
{
    static const pt::HtmlCleanerModule module{pt::kHtmlCleanerModuleVersion,
                                              &pt::HtmlCleaner::clean};
    return &module;
}
