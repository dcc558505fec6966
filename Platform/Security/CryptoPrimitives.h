#pragma once

#include <cstddef>

// The few OpenSSL operations that password encryption needs, in a module opened on first use
// (Platform/Core/Modules.h): libcrypto costs a start some milliseconds and more than a
// megabyte before main, and a start without a signed-in member never encrypts anything.
// Plain C types only, so that the table means the same on both sides of the module boundary.
namespace pt {

inline constexpr const char *kCryptoModule = "pulsetide-crypto";
inline constexpr const char *kCryptoPrimitivesSymbol = "pt_crypto_primitives";
inline constexpr int kCryptoPrimitivesVersion = 1;

struct CryptoPrimitives
{
    int version; // kCryptoPrimitivesVersion
    // Each answers 1 on success and 0 on failure, as OpenSSL does.
    int (*pbkdf2HmacSha1)(const char *password, int passwordSize, const unsigned char *salt,
                          int saltSize, int rounds, unsigned char *key, int keySize);
    int (*hmacSha256)(const unsigned char *key, int keySize, const unsigned char *data,
                      std::size_t dataSize, unsigned char *mac /* 32 bytes */);
    int (*sha256)(const unsigned char *data, std::size_t dataSize, unsigned char *digest /* 32 */);
    // AES-256-CBC with PKCS#7 padding; `output` holds inputSize + 16 bytes.
    int (*aes256Cbc)(int encrypting, const unsigned char *key /* 32 */,
                     const unsigned char *iv /* 16 */, const unsigned char *input, int inputSize,
                     unsigned char *output, int *outputSize);
};

using CryptoPrimitivesFunction = const CryptoPrimitives *(*)();

// The module's table, opened once from any thread; nullptr, logged, when it cannot be had.
const CryptoPrimitives *cryptoPrimitives();

// What needs no library: wiping secrets, and comparing in a time that does not depend on
// where the two differ.
void wipeBytes(void *data, std::size_t size);
bool equalInConstantTime(const void *a, const void *b, std::size_t size);

} // namespace pt
