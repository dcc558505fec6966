// The keychain file as the next start finds it: reading, replacing and removing an item over
// whatever the file holds. A file it can read is changed only as asked: the item written
// reads back, once removed it reads as gone, and another item reads the same throughout.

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
    const QString otherAccount = QStringLiteral("token");
    const auto item = store.read(service, account);
    if (!item)
        return 0; // unreadable or corrupt: left as it is, never replaced
    const auto other = store.read(service, otherAccount);
    PT_FUZZ_CHECK(other.ok());
    const auto otherUnchanged = [&] {
        const auto now = store.read(service, otherAccount);
        return now.ok() && now.value() == other.value();
    };

    PT_FUZZ_CHECK(!store.write(service, account, QByteArrayLiteral("c2VjcmV0")));
    const auto written = store.read(service, account);
    PT_FUZZ_CHECK(written && written.value() == QByteArrayLiteral("c2VjcmV0"));
    PT_FUZZ_CHECK(otherUnchanged());

    PT_FUZZ_CHECK(!store.remove(service, account));
    const auto removed = store.read(service, account);
    PT_FUZZ_CHECK(removed.ok() && !removed.value());
    PT_FUZZ_CHECK(otherUnchanged());
    return 0;
}
