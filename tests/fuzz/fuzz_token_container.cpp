// The stored sign-in token's encrypted container, as read back from the database: anything
// but our own container under the right password is refused.

#include "FuzzSupport.h"
#include "Platform/Security/PasswordEncryption.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray container = fuzz::bytes(data, size);
    const auto plain = pt::PasswordEncryption::decrypt(container, QStringLiteral("fuzz password"));
    // Without the HMAC key nothing the fuzzer makes up can pass the check.
    PT_FUZZ_CHECK(!plain || container.size() >= pt::PasswordEncryption::headerSize +
                                                    pt::PasswordEncryption::hmacSize);
    pt::PasswordEncryption::decrypt(container, QString());
    return 0;
}
