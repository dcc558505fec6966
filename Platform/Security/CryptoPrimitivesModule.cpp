// The module behind CryptoPrimitives: the only code of the application that links libcrypto.

#include "Platform/Security/CryptoPrimitives.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

int pbkdf2HmacSha1(const char *password, int passwordSize, const unsigned char *salt,
                   int saltSize, int rounds, unsigned char *key, int keySize)
{
    // PKCS5_PBKDF2_HMAC already answers 1 or 0, the table's convention, so its result passes
    // straight through.
    return PKCS5_PBKDF2_HMAC(password, passwordSize, salt, saltSize, rounds, EVP_sha1(), keySize,
                             key);
}

int hmacSha256(const unsigned char *key, int keySize, const unsigned char *data,
               std::size_t dataSize, unsigned char *mac)
{
    unsigned int length = 0;
    // Anything but a 32-byte MAC counts as failure, so callers can rely on their fixed buffer.
    return HMAC(EVP_sha256(), key, keySize, data, dataSize, mac, &length) && length == 32 ? 1 : 0;
}

int sha256(const unsigned char *data, std::size_t dataSize, unsigned char *digest)
{
    unsigned int length = 0;
    return EVP_Digest(data, dataSize, digest, &length, EVP_sha256(), nullptr) == 1 && length == 32
               ? 1
               : 0;
}

int aes256Cbc(int encrypting, const unsigned char *key, const unsigned char *iv,
              const unsigned char *input, int inputSize, unsigned char *output, int *outputSize)
{
    using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
    // The context is freed by unique_ptr on every return, including the early failures.
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context ||
        EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypting) != 1)
        return 0;
    int written = 0;
    int finalWritten = 0;
    // The final step writes the last padded block when encrypting and checks and strips PKCS#7
    // padding when decrypting, failing on bad padding.
    if (EVP_CipherUpdate(context.get(), output, &written, input, inputSize) != 1 ||
        EVP_CipherFinal_ex(context.get(), output + written, &finalWritten) != 1)
        return 0;
    *outputSize = written + finalWritten;
    return 1;
}

// Field order must match the CryptoPrimitives declaration, with the version first.
const pt::CryptoPrimitives kPrimitives{pt::kCryptoPrimitivesVersion, &pbkdf2HmacSha1,
                                       &hmacSha256, &sha256, &aes256Cbc};

} // namespace

// Exported unmangled under the name kCryptoPrimitivesSymbol; it returns a static table that stays
// valid while the module is loaded.
extern "C" __attribute__((visibility("default"))) const pt::CryptoPrimitives *pt_crypto_primitives()
{
    return &kPrimitives;
}
