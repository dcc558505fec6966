#pragma once

#include <QString>
#include <optional>

// Maps a program's master template to the storyboard that shows it.
class TemplateService
{
public:
    static inline const QString EssentialsTemplate = QStringLiteral("ESSENTIALS");
    static inline const QString UniversalTemplate = QStringLiteral("UNIVERSAL");

    // Exact comparison; nothing for a template this build cannot show.
    static std::optional<QString> storyboardForTemplateIdentifier(const QString &masterTemplate);
};
