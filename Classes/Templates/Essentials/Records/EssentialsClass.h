/*
 * Declares the class detail record. Its plain fields are read and written through the base's get
 * and set. Its routines and guide go through setMemoryOnly. memoryOnlyStateRestorer returns a
 * block that puts those two back as they were, and setupDateFields names the dates the record
 * layer keeps as text. applyServerChanges copies a freshly fetched server copy onto the stored
 * instance before the class service saves it.
 */
#pragma once

#include "Services/Storage/PTBaseRecord.h"
#include "Templates/Essentials/Records/EssentialsGuide.h"
#include "Templates/Essentials/Records/EssentialsRoutine.h"

#include <QList>
#include <QUrl>

// The detail of one class. Its routines and guide live only in memory: the JSON conversion or
// the class repository attaches them.
class EssentialsClass : public PTBaseRecord
{
    // Routines and guide have no Q_PROPERTY, so no lookup by property name reaches them; every
    // other field does have one.
    Q_GADGET
    PT_RECORD(EssentialsClass)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(bool complete READ complete WRITE setComplete)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString status READ status WRITE setStatus)
    Q_PROPERTY(QDateTime releaseDate READ releaseDate WRITE setReleaseDate)
    Q_PROPERTY(QString programIdentifier READ programIdentifier WRITE setProgramIdentifier)
    Q_PROPERTY(QString playlistIdentifier READ playlistIdentifier WRITE setPlaylistIdentifier)
    Q_PROPERTY(QString playlistMode READ playlistMode WRITE setPlaylistMode)
    Q_PROPERTY(quint64 totalTimeSeconds READ totalTimeSeconds WRITE setTotalTimeSeconds)
    Q_PROPERTY(QUrl artworkURL READ artworkURL WRITE setArtworkURL)
    Q_PROPERTY(QDateTime serverCreatedAt READ serverCreatedAt WRITE setServerCreatedAt)
    Q_PROPERTY(QDateTime serverUpdatedAt READ serverUpdatedAt WRITE setServerUpdatedAt)

public:
    // The primary key: the class service finds stored records with instanceWithPrimaryKey on it
    // and caches them under it.
    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &value) { set(m_identifier, value); }
    // The class service lists the stored records whose complete is false through
    // identifiersForIncompleteClasses.
    bool complete() const { return get(m_complete); }
    void setComplete(bool value) { set(m_complete, value); }
    QString title() const { return get(m_title); }
    void setTitle(const QString &value) { set(m_title, value); }
    QString status() const { return get(m_status); }
    void setStatus(const QString &value) { set(m_status, value); }
    QDateTime releaseDate() const { return get(m_releaseDate); }
    void setReleaseDate(const QDateTime &value) { set(m_releaseDate, value); }
    QString programIdentifier() const { return get(m_programIdentifier); }
    void setProgramIdentifier(const QString &value) { set(m_programIdentifier, value); }
    QString playlistIdentifier() const { return get(m_playlistIdentifier); }
    void setPlaylistIdentifier(const QString &value) { set(m_playlistIdentifier, value); }
    // "OPEN", "NONE" or "INTEGRATED".
    QString playlistMode() const { return get(m_playlistMode); }
    void setPlaylistMode(const QString &value) { set(m_playlistMode, value); }
    // Stored unsigned, so it can never hold a negative duration.
    quint64 totalTimeSeconds() const { return get(m_totalTimeSeconds); }
    void setTotalTimeSeconds(quint64 value) { set(m_totalTimeSeconds, value); }
    QUrl artworkURL() const { return get(m_artworkURL); }
    void setArtworkURL(const QUrl &value) { set(m_artworkURL, value); }
    QDateTime serverCreatedAt() const { return get(m_serverCreatedAt); }
    void setServerCreatedAt(const QDateTime &value) { set(m_serverCreatedAt, value); }
    QDateTime serverUpdatedAt() const { return get(m_serverUpdatedAt); }
    void setServerUpdatedAt(const QDateTime &value) { set(m_serverUpdatedAt, value); }

    // Holds whatever was last set; the class service fills it from the routine service by this
    // class's identifier on each read.
    QList<EssentialsRoutinePtr> routines() const { return get(m_routines); }
    void setRoutines(const QList<EssentialsRoutinePtr> &value) { setMemoryOnly(m_routines, value); }
    // The class service fills it with the guide stored under classGuideIdentifier of this class's
    // identifier.
    EssentialsGuidePtr guide() const { return get(m_guide); }
    void setGuide(const EssentialsGuidePtr &value) { setMemoryOnly(m_guide, value); }

    // Returns a block that reinstates the routines and guide as they are at the time of this call.
    std::function<void()> memoryOnlyStateRestorer() override;
    // Uses the same list as the class summary, through essentialsClassDateFields.
    void setupDateFields() override;
    // Copies every field of the server copy, the identifier and both children included; the class
    // service calls it on the stored instance before saving.
    void applyServerChanges(const EssentialsClass &serverCopy);

private:
    QString m_identifier;
    // A new record counts as incomplete until a server copy with complete set is applied to it.
    bool m_complete = false;
    QString m_title;
    QString m_status;
    QDateTime m_releaseDate;
    QString m_programIdentifier;
    QString m_playlistIdentifier;
    QString m_playlistMode;
    quint64 m_totalTimeSeconds = 0;
    QUrl m_artworkURL;
    QDateTime m_serverCreatedAt;
    QDateTime m_serverUpdatedAt;
    // A list of shared pointers: setting or copying it hands over the same routine objects, not
    // copies of them.
    QList<EssentialsRoutinePtr> m_routines;
    EssentialsGuidePtr m_guide;
};

using EssentialsClassPtr = std::shared_ptr<EssentialsClass>;
