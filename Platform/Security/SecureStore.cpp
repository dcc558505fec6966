/*
 * Keeps the process's one SecureStore, created as a FileSecureStore on first use, in a
 * function-local slot that standard() copies out and setStandard() replaces under one mutex.
 */
#include "Platform/Security/SecureStore.h"

#include "Platform/Security/FileSecureStore.h"

#include <mutex>

namespace pt {

namespace {

// Guards the standard store pointer; any thread.
std::mutex g_standardMutex;

std::shared_ptr<SecureStore> &standardSlot()
{
    static std::shared_ptr<SecureStore> store = std::make_shared<FileSecureStore>();
    return store;
}

} // namespace

std::shared_ptr<SecureStore> SecureStore::standard()
{
    std::lock_guard lock(g_standardMutex);
    return standardSlot();
}

void SecureStore::setStandard(std::shared_ptr<SecureStore> store)
{
    std::lock_guard lock(g_standardMutex);
    // A null argument puts back a fresh file store, so standard() never hands out null.
    standardSlot() = store ? std::move(store) : std::make_shared<FileSecureStore>();
}

} // namespace pt
