// The keychain file as the next start finds it: reading, replacing and removing an item over
// whatever the file holds.

#include "FuzzSupport.h"
#include "Platform/Security/FileSecureStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::scratchPath(QStringLiteral("secure-store.json"));
    if (!fuzz::writeFile(path, data, size))
        return 0;

    pt::FileSecureStore store(path);
    const QString service = QStringLiteral("com.pulsetide.Pulsetide");
    const QString account = QStringLiteral("token-password");
    const auto item = store.read(service, account);
    if (!item)
        return 0; // unreadable or corrupt: left as it is, never replaced
    store.write(service, account, QByteArrayLiteral("c2VjcmV0"));
    const auto written = store.read(service, account);
    PT_FUZZ_CHECK(written && written.value() == QByteArrayLiteral("c2VjcmV0"));
    store.remove(service, account);
    return 0;
}
