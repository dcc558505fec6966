/*
 * Fetches the crypto module's function table on demand and supplies the two helpers that need no
 * library: wiping memory and comparing buffers.
 */
#include "Platform/Security/CryptoPrimitives.h"

#include "Platform/Core/Modules.h"
#include "Platform/Security/SecurityLogging.h"

#include <string.h> // explicit_bzero

namespace pt {

const CryptoPrimitives *cryptoPrimitives()
{
    const auto *primitives = Modules::versionedTable<CryptoPrimitives>(
        kCryptoModule, kCryptoPrimitivesSymbol, kCryptoPrimitivesVersion);
    // Each call that finds no table logs again.
    if (!primitives)
        qCCritical(lcSecurity) << "No cryptography: nothing can be encrypted or decrypted";
    return primitives;
}

void wipeBytes(void *data, std::size_t size)
{
    ::explicit_bzero(data, size);
}

bool equalInConstantTime(const void *a, const void *b, std::size_t size)
{
    const auto *left = static_cast<const unsigned char *>(a);
    const auto *right = static_cast<const unsigned char *>(b);
    // Differences are OR-ed over all bytes, so the loop never exits early; a size of zero compares
    // equal.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < size; ++i)
        difference |= static_cast<unsigned char>(left[i] ^ right[i]);
    return difference == 0;
}

} // namespace pt
