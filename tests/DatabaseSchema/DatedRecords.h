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

// A content record whose own hooks store its stamps differently from the base's date text:
// whatever the base lists, its hooks decide how its dates are stored.
class RestampedThing : public PTBaseRecord
{
    Q_GADGET
    PT_RECORD(RestampedThing)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)

public:
    static inline const QString prefix = QStringLiteral("stamp:");

    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &v) { set(m_identifier, v); }

    QVariant serializedDatabaseRepresentationOfValueForPropertyNamed(
        const QVariant &value, const QString &propertyName) override
    {
        const QVariant stored =
            PTBaseRecord::serializedDatabaseRepresentationOfValueForPropertyNamed(value,
                                                                                  propertyName);
        if (propertyName == QLatin1String("createdAt") && stored.isValid())
            return prefix + stored.toString();
        return stored;
    }
    QVariant unserializedRepresentationOfDatabaseValueForPropertyNamed(
        const QVariant &storedValue, const QString &propertyName) override
    {
        QVariant stored = storedValue;
        if (propertyName == QLatin1String("createdAt") && stored.isValid())
            stored = stored.toString().mid(prefix.size());
        return PTBaseRecord::unserializedRepresentationOfDatabaseValueForPropertyNamed(
            stored, propertyName);
    }

private:
    QString m_identifier;
};
