/*
 * Declares the notice record: identifier, time and type, each a Q_PROPERTY backed by a private
 * member through pt::Record's get and set. Its two conversion overrides send time through
 * MembershipDates.
 */
#pragma once

#include "Platform/Storage/Record.h"

#include <QDateTime>
#include <QString>
#include <memory>

// A membership notice for the member. The table is part of the schema; nothing writes it yet,
// but the record keeps its rows readable.
class SubscriptionNotice : public pt::Record
{
    Q_GADGET
    PT_RECORD(SubscriptionNotice)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QDateTime time READ time WRITE setTime)
    Q_PROPERTY(QString type READ type WRITE setType)

public:
    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &value) { set(m_identifier, value); }
    QDateTime time() const { return get(m_time); }
    void setTime(const QDateTime &value) { set(m_time, value); }
    QString type() const { return get(m_type); }
    void setType(const QString &value) { set(m_type, value); }

    QVariant
    serializedDatabaseRepresentationOfValueForPropertyNamed(const QVariant &value,
                                                            const QString &propertyName) override;
    QVariant
    unserializedRepresentationOfDatabaseValueForPropertyNamed(const QVariant &storedValue,
                                                              const QString &propertyName) override;

private:
    // No factory fills it, unlike SubscriptionCheck's, so whoever creates a notice must set it
    // before saving, since the record layer refuses a row without a key.
    QString m_identifier;
    QDateTime m_time;
    QString m_type;
};

using SubscriptionNoticePtr = std::shared_ptr<SubscriptionNotice>;
