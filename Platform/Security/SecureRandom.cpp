#include "Platform/Security/SecureRandom.h"

#include "Platform/Security/SecurityLogging.h"

#include <cerrno>
#include <sys/random.h>

namespace pt {

std::optional<QByteArray> secureRandomBytes(int count)
{
    if (count < 0)
        return std::nullopt;
    QByteArray bytes(count, Qt::Uninitialized);
    // The kernel's generator, which blocks only until it has been seeded once after boot.
    for (qsizetype filled = 0; filled < count;) {
        const ssize_t got = ::getrandom(bytes.data() + filled, size_t(count - filled), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            qCCritical(lcSecurity) << "secure random source failed";
            return std::nullopt;
        }
        filled += got;
    }
    return bytes;
}

} // namespace pt
