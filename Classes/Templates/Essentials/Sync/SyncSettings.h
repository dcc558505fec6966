#pragma once

#include <QtGlobal>

// The sync settings of the configuration, read afresh on every use so that a changed
// configuration applies to the next sync without a restart.
namespace EssentialsSyncSettings {

// "sync_ratelimit_seconds": the shortest interval between two unforced syncs (600).
qint64 rateLimitSeconds();
// "sync_allow_initial_mode": an empty store may be filled newest release first (NO).
bool allowInitialMode();
// "sync_initial_blocksize" (10) and "sync_subsequent_blocksize" (50); 0 sends no limit.
quint32 initialBlockSize();
quint32 subsequentBlockSize();
// "sync_prefetch_details": stored summaries also bring their class details (NO).
bool prefetchDetails();
// "sync_retry_attempts" as an unsigned 8-bit count, so 256 wraps to 0 (0).
quint8 retryAttempts();
// "sync_retry_interval_seconds": base of the retry backoff and the queue's poll period (0).
qint64 retryIntervalSeconds();

} // namespace EssentialsSyncSettings
