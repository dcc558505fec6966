#include "Templates/Essentials/Sync/DetailFetchStoreWait.h"

#include "Templates/Essentials/Sync/SyncLog.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {

// Doubling from the first wait, up to five minutes unless the first wait is longer already.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::minutes(5);
constexpr int kMaxDoublings = 16;

} // namespace

DetailFetchStoreWait::DetailFetchStoreWait(std::function<std::chrono::milliseconds()> firstWait)
    : m_firstWait(std::move(firstWait))
{
    // Its timers need the main thread's event loop, wherever the engine was built.
    if (auto *app = QCoreApplication::instance(); app && app->thread() != thread())
        moveToThread(app->thread());
}

void DetailFetchStoreWait::retryLater(std::function<void()> again)
{
    const std::chrono::milliseconds first = std::max(m_firstWait(), std::chrono::milliseconds(1));
    const std::chrono::milliseconds doubled = first * (1 << std::min(m_refusals, kMaxDoublings));
    const std::chrono::milliseconds wait = std::min(doubled, std::max(first, kLongestWait));
    if (m_refusals == 0) {
        qCWarning(lcSync).noquote()
            << SyncLog::storeRefusesDetails.arg(QString::number(double(wait.count()) / 1000.0));
    }
    ++m_refusals;
    QTimer::singleShot(wait, this, std::move(again));
}

void DetailFetchStoreWait::storeTookWrites()
{
    if (m_refusals == 0)
        return;
    m_refusals = 0;
    qCInfo(lcSync).noquote() << SyncLog::storeTakesDetailsAgain;
}
