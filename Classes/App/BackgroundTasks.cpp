#include "App/BackgroundTasks.h"

#include <QTimer>

BackgroundTasks &BackgroundTasks::shared()
{
    static BackgroundTasks tasks;
    return tasks;
}

BackgroundTasks::Id BackgroundTasks::begin(std::function<void()> expiryHandler)
{
    const Id id = m_nextId++;
    auto *owner = new QObject(this);
    m_tasks[id] = Task{std::move(expiryHandler), owner};
    QTimer::singleShot(m_grace, owner, [this, id] { expire(id); });
    return id;
}

void BackgroundTasks::end(Id id)
{
    auto it = m_tasks.find(id);
    if (it == m_tasks.end())
        return;
    delete it->second.timerOwner; // cancels its expiry timer
    m_tasks.erase(it);
}

void BackgroundTasks::expire(Id id)
{
    auto it = m_tasks.find(id);
    if (it == m_tasks.end())
        return;
    auto handler = std::move(it->second.expiry);
    if (handler)
        handler();
    end(id); // the task is over once its time ran out, whatever the handler did
}
