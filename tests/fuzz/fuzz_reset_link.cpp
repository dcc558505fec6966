// Links handed to the application (program argument, another instance, the desktop): only a
// reset link gives a token, and the token is one harmless path segment.

#include "FuzzSupport.h"
#include "Services/Account/ResetLink.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = fuzz::text(data, size);
    for (const QUrl &url : {QUrl(input), QUrl::fromEncoded(fuzz::bytes(data, size))}) {
        const auto token = ResetLink::tokenFromURL(url);
        if (!token)
            continue;
        PT_FUZZ_CHECK(!token->isEmpty() && token->size() <= ResetLink::MaximumTokenLength);
        PT_FUZZ_CHECK(*token != QLatin1String(".") && *token != QLatin1String(".."));
        for (const QChar c : *token) {
            PT_FUZZ_CHECK(c.isLetterOrNumber() || QStringLiteral("._~-").contains(c));
            PT_FUZZ_CHECK(c.unicode() < 128);
        }
    }
    return 0;
}
