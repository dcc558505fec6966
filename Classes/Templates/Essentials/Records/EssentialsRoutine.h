/*
 * Declares a routine record: its position within its class, title, descriptions, duration and
 * video, stored through the base's get and set. Its guide and exercise list go through
 * setMemoryOnly instead. memoryOnlyStateRestorer snapshots them, and applyServerChanges replaces
 * them wholesale. The class service uses a routine's class identifier and position, together with
 * the class's routine count, to pick its playlist track.
 */
#pragma once

#include "Services/Storage/PTBaseRecord.h"
#include "Templates/Essentials/Records/EssentialsExercise.h"
#include "Templates/Essentials/Records/EssentialsGuide.h"

#include <QList>
#include <QUrl>

// A routine of a class. Its guide and exercises live only in memory.
class EssentialsRoutine : public PTBaseRecord
{
    // Guide and exercises have no Q_PROPERTY, so no lookup by property name reaches them.
    Q_GADGET
    PT_RECORD(EssentialsRoutine)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QString classIdentifier READ classIdentifier WRITE setClassIdentifier)
    Q_PROPERTY(quint64 position READ position WRITE setPosition)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString shortDescription READ shortDescription WRITE setShortDescription)
    Q_PROPERTY(QString longDescription READ longDescription WRITE setLongDescription)
    Q_PROPERTY(quint64 totalTimeSeconds READ totalTimeSeconds WRITE setTotalTimeSeconds)
    Q_PROPERTY(QUrl videoURL READ videoURL WRITE setVideoURL)

public:
    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &value) { set(m_identifier, value); }
    // Links the routine to its class; the class service reads the class through it, and an empty
    // value finds no class.
    QString classIdentifier() const { return get(m_classIdentifier); }
    void setClassIdentifier(const QString &value) { set(m_classIdentifier, value); }
    // Handed to the playlist service along with the class's routine count to choose this routine's
    // track.
    quint64 position() const { return get(m_position); }
    void setPosition(quint64 value) { set(m_position, value); }
    QString title() const { return get(m_title); }
    void setTitle(const QString &value) { set(m_title, value); }
    QString shortDescription() const { return get(m_shortDescription); }
    void setShortDescription(const QString &value) { set(m_shortDescription, value); }
    QString longDescription() const { return get(m_longDescription); }
    void setLongDescription(const QString &value) { set(m_longDescription, value); }
    quint64 totalTimeSeconds() const { return get(m_totalTimeSeconds); }
    void setTotalTimeSeconds(quint64 value) { set(m_totalTimeSeconds, value); }
    QUrl videoURL() const { return get(m_videoURL); }
    void setVideoURL(const QUrl &value) { set(m_videoURL, value); }

    EssentialsGuidePtr guide() const { return get(m_guide); }
    void setGuide(const EssentialsGuidePtr &value) { setMemoryOnly(m_guide, value); }
    QList<EssentialsExercisePtr> exercises() const { return get(m_exercises); }
    void setExercises(const QList<EssentialsExercisePtr> &value)
    {
        setMemoryOnly(m_exercises, value);
    }

    // Returns a block that reinstates the guide and exercises as they are at the time of this
    // call.
    std::function<void()> memoryOnlyStateRestorer() override;
    // Copies all ten fields, the identifier included; the guide and the exercise list are
    // replaced, not merged.
    void applyServerChanges(const EssentialsRoutine &serverCopy);

private:
    QString m_identifier;
    QString m_classIdentifier;
    quint64 m_position = 0;
    QString m_title;
    QString m_shortDescription;
    QString m_longDescription;
    quint64 m_totalTimeSeconds = 0;
    QUrl m_videoURL;
    EssentialsGuidePtr m_guide;
    QList<EssentialsExercisePtr> m_exercises;
};

using EssentialsRoutinePtr = std::shared_ptr<EssentialsRoutine>;
