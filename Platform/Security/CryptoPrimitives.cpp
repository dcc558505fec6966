#include "Platform/Security/CryptoPrimitives.h"

#include "Platform/Core/Modules.h"
#include "Platform/Security/SecurityLogging.h"

#include <atomic>
#include <string.h> // explicit_bzero

namespace pt {

const CryptoPrimitives *cryptoPrimitives()
{
    // Kept once found; a module that could not be opened is looked for again next time.
    static std::atomic<const CryptoPrimitives *> primitives{nullptr};
    if (const CryptoPrimitives *known = primitives.load())
        return known;
    const auto table = reinterpret_cast<CryptoPrimitivesFunction>(
        Modules::resolve(QString::fromLatin1(kCryptoModule), kCryptoPrimitivesSymbol));
    const CryptoPrimitives *found = table ? table() : nullptr;
    if (!found || found->version != kCryptoPrimitivesVersion) {
        qCCritical(lcSecurity) << "No cryptography: nothing can be encrypted or decrypted";
        return nullptr;
    }
    primitives.store(found);
    return found;
}

void wipeBytes(void *data, std::size_t size)
{
    ::explicit_bzero(data, size);
}

bool equalInConstantTime(const void *a, const void *b, std::size_t size)
{
    const auto *left = static_cast<const unsigned char *>(a);
    const auto *right = static_cast<const unsigned char *>(b);
    unsigned char difference = 0;
    for (std::size_t i = 0; i < size; ++i)
        difference |= static_cast<unsigned char>(left[i] ^ right[i]);
    return difference == 0;
}

} // namespace pt
