#pragma once

#include "Services/Storage/PTBaseRecord.h"

// A content record that keeps the base's list of date fields: createdAt and updatedAt as
// text, any other date in the layer's own form.
class DatedThing : public PTBaseRecord
{
    Q_GADGET
    PT_RECORD(DatedThing)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QDateTime seenAt READ seenAt WRITE setSeenAt)

public:
    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &v) { set(m_identifier, v); }
    QString title() const { return get(m_title); }
    void setTitle(const QString &v) { set(m_title, v); }
    QDateTime seenAt() const { return get(m_seenAt); }
    void setSeenAt(const QDateTime &v) { set(m_seenAt, v); }

private:
    QString m_identifier;
    QString m_title;
    QDateTime m_seenAt;
};

// A content record with a list of its own, as the catalogue records declare theirs.
class ReleasedThing : public PTBaseRecord
{
    Q_GADGET
    PT_RECORD(ReleasedThing)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QDateTime releaseDate READ releaseDate WRITE setReleaseDate)

public:
    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &v) { set(m_identifier, v); }
    QDateTime releaseDate() const { return get(m_releaseDate); }
    void setReleaseDate(const QDateTime &v) { set(m_releaseDate, v); }

    void setupDateFields() override
    {
        auto lock = fieldLock();
        if (_dateFields.isEmpty())
            _dateFields = {QStringLiteral("releaseDate"), QStringLiteral("createdAt"),
                           QStringLiteral("updatedAt")};
    }

private:
    QString m_identifier;
    QDateTime m_releaseDate;
};
