/*
 * Declares one entry of the class list: identifier, title, release date, artwork, program link and
 * the two server stamps. Every field is stored through the base's get and set, and none is
 * memory-only, so unlike the class detail it has no restorer. Its date fields are the detail's,
 * and applyServerChanges brings a stored entry up to date from a newer server copy.
 */
#pragma once

#include "Services/Storage/PTBaseRecord.h"

#include <QUrl>

// One entry of the class list, as the summary pages of the server describe it.
class EssentialsClassSummary : public PTBaseRecord
{
    // Every field has a Q_PROPERTY, so the record layer reaches all seven by name.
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
    // The key under which the entry is stored; applyServerChanges leaves it unchanged.
    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &value) { set(m_identifier, value); }
    QString title() const { return get(m_title); }
    void setTitle(const QString &value) { set(m_title, value); }
    QDateTime releaseDate() const { return get(m_releaseDate); }
    void setReleaseDate(const QDateTime &value) { set(m_releaseDate, value); }
    QUrl artworkURL() const { return get(m_artworkURL); }
    void setArtworkURL(const QUrl &value) { set(m_artworkURL, value); }
    QString programIdentifier() const { return get(m_programIdentifier); }
    void setProgramIdentifier(const QString &value) { set(m_programIdentifier, value); }
    QDateTime serverCreatedAt() const { return get(m_serverCreatedAt); }
    void setServerCreatedAt(const QDateTime &value) { set(m_serverCreatedAt, value); }
    QDateTime serverUpdatedAt() const { return get(m_serverUpdatedAt); }
    void setServerUpdatedAt(const QDateTime &value) { set(m_serverUpdatedAt, value); }

    // Takes the list from essentialsClassDateFields, the same one the class detail uses, so both
    // records keep the same dates as text.
    void setupDateFields() override;
    // Copies what the server owns; the identifier and the local stamps stay.
    void applyServerChanges(const EssentialsClassSummary &serverCopy);

private:
    QString m_identifier;
    QString m_title;
    QDateTime m_releaseDate;
    QUrl m_artworkURL;
    QString m_programIdentifier;
    QDateTime m_serverCreatedAt;
    QDateTime m_serverUpdatedAt;
};

using EssentialsClassSummaryPtr = std::shared_ptr<EssentialsClassSummary>;
