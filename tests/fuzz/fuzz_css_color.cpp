// CSS colours from the brand and the server: a colour read is written and read back the same.

#include "FuzzSupport.h"
#include "Platform/Core/CssColor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = fuzz::text(data, size);
    const auto color = pt::CssColor::parse(input);
    if (!color)
        return 0;
    QString digits = input.trimmed();
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    for (const QChar c : digits)
        PT_FUZZ_CHECK(QStringLiteral("0123456789abcdefABCDEF").contains(c));
    const auto again = pt::CssColor::parse(pt::CssColor::format(*color));
    PT_FUZZ_CHECK(again.has_value() && again->rgba() == color->rgba());
    return 0;
}
