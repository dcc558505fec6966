/*
 * Chooses the storyboard name for a program's master template by exact, case-sensitive comparison,
 * and gives none for any other template.
 */
#include "Services/Program/TemplateService.h"

std::optional<QString>
TemplateService::storyboardForTemplateIdentifier(const QString &masterTemplate)
{
    if (masterTemplate == EssentialsTemplate)
        return QStringLiteral("Essentials");
    if (masterTemplate == UniversalTemplate)
        return QStringLiteral("Universal");
    return std::nullopt;
}
