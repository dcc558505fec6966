/*
 * Emptiness is judged after trimming, so " \t\n" counts as empty, and pt_isNotEmpty is simply its
 * negation.
 */
#include "Utility/PulsetideStringUtils.h"

namespace PulsetideStringUtils {

QString pt_trim(const QString &text)
{
    return text.trimmed();
}

bool pt_isEmpty(const QString &text)
{
    return pt_trim(text).isEmpty();
}

bool pt_isNotEmpty(const QString &text)
{
    return !pt_isEmpty(text);
}

} // namespace PulsetideStringUtils
