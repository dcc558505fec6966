// HtmlCleaner::clean as the application calls it: through its module (HtmlCleanerModule.h).
#include "Platform/UI/HtmlCleaner.h"

#include "Platform/Core/Modules.h"
#include "Platform/UI/HtmlCleanerModule.h"
#include "Platform/UI/UiLogging.h"

namespace pt::HtmlCleaner {

Cleaned clean(const QString &html)
{
    // Kept once found; a module that could not be opened is looked for again next time.
    const auto *module = Modules::versionedTable<HtmlCleanerModule>(
        kHtmlCleanerModule, kHtmlCleanerSymbol, kHtmlCleanerModuleVersion);
    if (module)
        return module->clean(html);
    // Nothing of text that cannot be made safe reaches the importer.
    qCWarning(lcUi) << "No HTML parser: the text is not shown";
    return {QStringLiteral("<html><body></body></html>"), {}};
}

} // namespace pt::HtmlCleaner
