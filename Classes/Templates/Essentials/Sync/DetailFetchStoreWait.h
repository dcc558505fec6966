#pragma once

#include <QObject>
#include <chrono>
#include <functional>

// While the database takes no writes, the background detail fetch that met the refusal keeps
// its task and tries it again after a growing wait. The task queues hand out one task at a
// time, so no other fetch starts meanwhile: a disk that turned full or read-only costs one
// request per wait, rather than a fetch of every queued class whose detail cannot be stored.
// Once a tree is stored again, fetching goes on by itself. Lives on the main thread.
class DetailFetchStoreWait : public QObject
{
public:
    // `firstWait` is read at each refusal: the detail queue's own back-off interval.
    explicit DetailFetchStoreWait(std::function<std::chrono::milliseconds()> firstWait);

    // The store refused the tree of the running task: `again` runs after the wait, unless this
    // object is gone by then. Warns at the first refusal of a spell only.
    void retryLater(std::function<void()> again);
    // A tree was stored: a later refusal starts over with the first wait.
    void storeTookWrites();

private:
    std::function<std::chrono::milliseconds()> m_firstWait;
    int m_refusals = 0; // refusals in a row; main thread only
};
