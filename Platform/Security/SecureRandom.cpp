#include "Platform/Security/SecureRandom.h"

#include "Platform/Security/SecurityLogging.h"

#include <openssl/rand.h>

namespace pt {

std::optional<QByteArray> secureRandomBytes(int count)
{
    if (count < 0)
        return std::nullopt;
    QByteArray bytes(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1) {
        qCCritical(lcSecurity) << "secure random source failed";
        return std::nullopt;
    }
    return bytes;
}

} // namespace pt
