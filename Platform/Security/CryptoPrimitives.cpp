#include "Platform/Security/CryptoPrimitives.h"

#include "Platform/Core/Modules.h"
#include "Platform/Security/SecurityLogging.h"

#include <atomic>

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

} // namespace pt
