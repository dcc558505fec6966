/*
 * Keeps observers as shared entries in a mutex-guarded list. Each registration returns a move-only
 * NotificationObserver token, which removes its entry by id when it is reset, reassigned or
 * destroyed. post() copies the matching entries while holding the lock and runs their blocks after
 * releasing it. An entry's alive flag lets a post that is already running skip an observer removed
 * partway through.
 */
#include "Platform/Core/NotificationCenter.h"

#include "Platform/Core/Dispatch.h"

#include <algorithm>

namespace pt {

// The moved-from token is left with no centre and id 0, so its destructor removes nothing.
NotificationObserver::NotificationObserver(NotificationObserver &&other) noexcept
    : m_center(std::exchange(other.m_center, nullptr)), m_id(std::exchange(other.m_id, 0))
{
}

NotificationObserver &NotificationObserver::operator=(NotificationObserver &&other) noexcept
{
    if (this != &other) {
        // This token's own registration is removed before it takes over the other's.
        reset();
        m_center = std::exchange(other.m_center, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

NotificationObserver::~NotificationObserver()
{
    reset();
}

void NotificationObserver::reset()
{
    if (m_center)
        m_center->remove(m_id);
    m_center = nullptr;
    m_id = 0;
}

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationObserver NotificationCenter::addObserver(const QString &name, NotificationBlock block,
                                                     const QVariant &object)
{
    std::lock_guard lock(m_mutex);
    // Ids only increase, so an id that has been removed is not handed out again by this centre.
    const quint64 id = m_nextId++;
    auto entry = std::make_shared<Entry>();
    entry->id = id;
    entry->name = name;
    entry->object = object;
    entry->block = std::move(block);
    m_entries.push_back(std::move(entry));
    return NotificationObserver(this, id);
}

void NotificationCenter::remove(quint64 id)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [id](const auto &e) { return e->id == id; });
    if (it == m_entries.end())
        return;
    (*it)->alive = false;
    // A post that copied this entry's shared pointer still keeps the entry alive; the cleared flag
    // is what tells that post to skip it.
    m_entries.erase(it);
}

void NotificationCenter::post(const Notification &notification) const
{
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard lock(m_mutex);
        for (const auto &e : m_entries) {
            if (e->name != notification.name)
                continue;
            // An entry with an invalid object accepts any sender; a valid one must equal the
            // notice's object.
            if (e->object.isValid() && e->object != notification.object)
                continue;
            matching.push_back(e);
        }
    }
    // Observers run outside the lock so that they may add or remove observers; one removed
    // by an earlier observer of this same notice is skipped.
    for (const auto &e : matching) {
        if (e->alive)
            e->block(notification);
    }
}

void NotificationCenter::post(const QString &name, const QVariant &object,
                              const QVariantMap &userInfo) const
{
    post(Notification{name, object, userInfo});
}

void NotificationCenter::postOnMainThread(Notification notification) const
{
    // The notice is moved into the task. Which observers receive it is decided only when the task
    // runs post().
    Dispatch::main([this, n = std::move(notification)] { post(n); });
}

int NotificationCenter::observerCount(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    // Counts by name only and ignores the entries' object filters.
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [&name](const auto &e) { return e->name == name; }));
}

} // namespace pt
