#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pt {

struct Notification
{
    QString name;
    QVariant object;     // the sender, when the notice names one (a record class name, a value)
    QVariantMap userInfo;
};

using NotificationBlock = std::function<void(const Notification &)>;

class NotificationCenter;

// Keeps an observation alive; destroying (or resetting) it removes the observer, so an
// observer cannot outlive the object that owns the token.
class NotificationObserver
{
public:
    NotificationObserver() = default;
    NotificationObserver(NotificationObserver &&other) noexcept;
    NotificationObserver &operator=(NotificationObserver &&other) noexcept;
    NotificationObserver(const NotificationObserver &) = delete;
    NotificationObserver &operator=(const NotificationObserver &) = delete;
    ~NotificationObserver();

    void reset();
    bool isActive() const { return m_center != nullptr; }

private:
    friend class NotificationCenter;
    NotificationObserver(NotificationCenter *center, quint64 id) : m_center(center), m_id(id) {}

    NotificationCenter *m_center = nullptr;
    quint64 m_id = 0;
};

// Named notices. Posting is synchronous on the posting thread: every matching observer
// runs before post() returns. postOnMainThread hands the notice to the main thread instead.
class NotificationCenter
{
public:
    NotificationCenter() = default;
    static NotificationCenter &defaultCenter();

    // object: when valid, only notices whose object equals it are delivered.
    [[nodiscard]] NotificationObserver addObserver(const QString &name, NotificationBlock block,
                                                   const QVariant &object = {});
    void post(const Notification &notification) const;
    void post(const QString &name, const QVariant &object = {}, const QVariantMap &userInfo = {}) const;
    void postOnMainThread(Notification notification) const;

    int observerCount(const QString &name) const;

private:
    friend class NotificationObserver;
    struct Entry
    {
        quint64 id;
        QString name;
        QVariant object;
        NotificationBlock block;
        std::atomic_bool alive{true};
    };

    void remove(quint64 id);

    mutable std::mutex m_mutex; // guards m_entries and m_nextId; posters and observers on any thread
    std::vector<std::shared_ptr<Entry>> m_entries;
    quint64 m_nextId = 1;
};

} // namespace pt
