/*
 * Subscribes to four audio service notices on the default notification center and appends each
 * name and object as it arrives. Tests then read the whole order from names, or pick out one
 * notice's objects with objectsOf().
 */
#pragma once

#include "Platform/Core/NotificationCenter.h"
#include "Services/Audio/AudioServiceNotifications.h"

#include <QList>
#include <QStringList>
#include <vector>

// Records the audio service's notices, in order, with their objects.
class NotificationRecorder
{
public:
    NotificationRecorder()
    {
        for (const QString &name :
             {AudioServiceNotification::StateChanged, AudioServiceNotification::PlayingInfo,
              AudioServiceNotification::AmountPlayedChange,
              AudioServiceNotification::PlaylistFinished}) {
            // The observer handles are kept for the recorder's lifetime. The lambda captures this,
            // so the recorder must outlive any post it can receive.
            m_observers.push_back(pt::NotificationCenter::defaultCenter().addObserver(
                name, [this](const pt::Notification &notification) {
                    names.append(notification.name);
                    objects.append(notification.object);
                }));
        }
    }

    QList<QVariant> objectsOf(const QString &name) const
    {
        QList<QVariant> found;
        // names and objects grow together, so entry i of one pairs with entry i of the other.
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names.at(i) == name)
                found.append(objects.at(i));
        return found;
    }
    void clear()
    {
        names.clear();
        objects.clear();
    }

    QStringList names;
    QList<QVariant> objects;

private:
    std::vector<pt::NotificationObserver> m_observers;
};
