#pragma once

#include <QString>

// What counts as empty text: nothing but white space and line breaks.
namespace PulsetideStringUtils {

// The text without leading and trailing white space and line breaks (Unicode spaces included).
QString pt_trim(const QString &text);
// The trimmed text is empty (a null text is empty).
bool pt_isEmpty(const QString &text);
bool pt_isNotEmpty(const QString &text);

} // namespace PulsetideStringUtils
