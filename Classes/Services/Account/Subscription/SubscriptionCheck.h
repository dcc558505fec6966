/*
 * Declares the refresh-attempt record: three properties backed by private members through
 * pt::Record's get and set. It also holds the two result texts SubscriptionService writes into
 * result, and a factory that fills all three properties.
 */
#pragma once

#include "Platform/Storage/Record.h"

#include <QDateTime>
#include <QString>
#include <memory>

// One membership refresh attempt and how it ended. The table only grows: it is the history
// of refreshes, kept for support.
class SubscriptionCheck : public pt::Record
{
    Q_GADGET
    PT_RECORD(SubscriptionCheck)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QDateTime time READ time WRITE setTime)
    Q_PROPERTY(QString result READ result WRITE setResult)

public:
    // Written only when the fetched membership was stored. Any failure, including an answer
    // dropped after a sign-out, writes ResultFailed.
    static inline const QString ResultContacted = QStringLiteral("CONTACTED");
    static inline const QString ResultFailed = QStringLiteral("FAILED");

    // An unsaved check with a fresh identifier, ending now.
    static std::shared_ptr<SubscriptionCheck> checkWithResult(const QString &result);

    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &value) { set(m_identifier, value); }
    QDateTime time() const { return get(m_time); }
    void setTime(const QDateTime &value) { set(m_time, value); }
    QString result() const { return get(m_result); }
    void setResult(const QString &value) { set(m_result, value); }

    QVariant
    serializedDatabaseRepresentationOfValueForPropertyNamed(const QVariant &value,
                                                            const QString &propertyName) override;
    QVariant
    unserializedRepresentationOfDatabaseValueForPropertyNamed(const QVariant &storedValue,
                                                              const QString &propertyName) override;

private:
    // Set by checkWithResult from RecordStore::newPrimaryKey, so each attempt gets its own row.
    QString m_identifier;
    QDateTime m_time;
    // Holds ResultContacted or ResultFailed, as written by SubscriptionService.
    QString m_result;
};

using SubscriptionCheckPtr = std::shared_ptr<SubscriptionCheck>;
