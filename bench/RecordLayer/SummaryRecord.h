/*
 * Declares a record type for class summaries with seven properties that the record layer reads and
 * writes through Qt's property system. Every getter and setter goes through the base class's get
 * and set, so field access follows the base's rules. setupDateFields tells the base which named
 * fields hold dates.
 */
#pragma once

#include "Services/Storage/PTBaseRecord.h"

#include <QUrl>

// Shaped like the class summaries the catalogue sync saves page by page.
class EssentialsClassSummary : public PTBaseRecord
{
    Q_GADGET
    PT_RECORD(EssentialsClassSummary)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QDateTime releaseDate READ releaseDate WRITE setReleaseDate)
    Q_PROPERTY(QUrl artworkURL READ artworkURL WRITE setArtworkURL)
    Q_PROPERTY(QString programIdentifier READ programIdentifier WRITE setProgramIdentifier)
    Q_PROPERTY(QDateTime serverCreatedAt READ serverCreatedAt WRITE setServerCreatedAt)
    Q_PROPERTY(QDateTime serverUpdatedAt READ serverUpdatedAt WRITE setServerUpdatedAt)

public:
    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &v) { set(m_identifier, v); }
    QString title() const { return get(m_title); }
    void setTitle(const QString &v) { set(m_title, v); }
    QDateTime releaseDate() const { return get(m_releaseDate); }
    void setReleaseDate(const QDateTime &v) { set(m_releaseDate, v); }
    QUrl artworkURL() const { return get(m_artworkURL); }
    void setArtworkURL(const QUrl &v) { set(m_artworkURL, v); }
    QString programIdentifier() const { return get(m_programIdentifier); }
    void setProgramIdentifier(const QString &v) { set(m_programIdentifier, v); }
    QDateTime serverCreatedAt() const { return get(m_serverCreatedAt); }
    void setServerCreatedAt(const QDateTime &v) { set(m_serverCreatedAt, v); }
    QDateTime serverUpdatedAt() const { return get(m_serverUpdatedAt); }
    void setServerUpdatedAt(const QDateTime &v) { set(m_serverUpdatedAt, v); }

    // The list names five fields, and two of them, createdAt and updatedAt, are not properties
    // declared in this class. It is filled only while empty, so repeated calls leave the first
    // list in place.
    void setupDateFields() override
    {
        // The guard is held across both the emptiness check and the fill, so two callers cannot
        // both see an empty list and both write it.
        auto lock = fieldLock();
        if (_dateFields.isEmpty())
            _dateFields = {QStringLiteral("releaseDate"), QStringLiteral("createdAt"),
                           QStringLiteral("updatedAt"), QStringLiteral("serverCreatedAt"),
                           QStringLiteral("serverUpdatedAt")};
    }

private:
    // Backing fields, reached only through the base's get and set in the accessors above.
    QString m_identifier;
    QString m_title;
    QDateTime m_releaseDate;
    QUrl m_artworkURL;
    QString m_programIdentifier;
    QDateTime m_serverCreatedAt;
    QDateTime m_serverUpdatedAt;
};
