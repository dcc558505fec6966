// HtmlCleaner::clean as the application calls it: through its module (HtmlCleanerModule.h).
#include "Platform/UI/HtmlCleaner.h"

#include "Platform/Core/Modules.h"
#include "Platform/UI/HtmlCleanerModule.h"
#include "Platform/UI/UiLogging.h"

#include <atomic>

namespace pt::HtmlCleaner {

QString clean(const QString &html)
{
    // Kept once found; a module that could not be opened is looked for again next time.
    static std::atomic<HtmlCleanFunction> cleaner{nullptr};
    HtmlCleanFunction function = cleaner.load();
    if (!function) {
        const auto entry = reinterpret_cast<HtmlCleanerFunction>(
            Modules::resolve(QString::fromLatin1(kHtmlCleanerModule), kHtmlCleanerSymbol));
        function = entry ? entry() : nullptr;
        cleaner.store(function);
    }
    if (function)
        return function(html);
    // Nothing of text that cannot be made safe reaches the importer.
    qCWarning(lcUi) << "No HTML parser: the text is not shown";
    return QStringLiteral("<html><body></body></html>");
}

} // namespace pt::HtmlCleaner
