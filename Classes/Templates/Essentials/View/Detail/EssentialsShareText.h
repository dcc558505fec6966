#pragma once

#include <QString>

// The text a shared class goes out with.
namespace EssentialsShareText {

// Fills the translation's "%1" with the class title and "%2" with the application's name, in
// one pass: placeholders inside the title (server text) stay as they are.
QString fill(const QString &format, const QString &classTitle, const QString &appName);

} // namespace EssentialsShareText
