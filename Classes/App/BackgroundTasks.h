#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <map>

// Extra time the application asks for before it goes away (termination): a task runs until
// it is ended or its grace period expires, whichever comes first. The expiry handler runs
// on the main thread, and the task counts as ended afterwards.
class BackgroundTasks : public QObject
{
    Q_OBJECT
public:
    using Id = quint64;
    static constexpr Id InvalidId = 0;

    static BackgroundTasks &shared();

    Id begin(std::function<void()> expiryHandler);
    // Ending an unknown or already ended task does nothing.
    void end(Id id);
    bool isActive(Id id) const { return m_tasks.count(id) != 0; }
    int activeCount() const { return int(m_tasks.size()); }

    void setGracePeriod(std::chrono::milliseconds period) { m_grace = period; }
    std::chrono::milliseconds gracePeriod() const { return m_grace; }

private:
    struct Task
    {
        std::function<void()> expiry;
        QObject *timerOwner = nullptr;
    };
    void expire(Id id);

    std::map<Id, Task> m_tasks;
    Id m_nextId = 1;
    std::chrono::milliseconds m_grace{5000};
};
