#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <mutex>

// The process-wide dictionary in memory through which start-up, the reset link, the launch
// decision and the reachability readers exchange transient state. Never persisted.
class SharedData
{
public:
    static inline const QString LaunchBoundsKey = QStringLiteral("LaunchBounds");
    static inline const QString LaunchScaleKey = QStringLiteral("LaunchScale");
    static inline const QString LaunchOrientationKey = QStringLiteral("LaunchOrientation");
    static inline const QString ResetPasswordBackgroundLaunchKey =
        QStringLiteral("AccountService_resetPasswordBackgroundLaunch");
    static inline const QString ResetPasswordTokenKey =
        QStringLiteral("AccountService_resetPasswordToken");
    static inline const QString ReachabilityKey = QStringLiteral("Reachability");
    static inline const QString ReachabilityChangedNotification =
        QStringLiteral("com.pulsetide.SharedData.reachability_changed");

    static SharedData &shared();

    // A key that was never written reads as an invalid variant.
    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    // Test hook: forgets every entry.
    void clear();

private:
    SharedData() = default;

    // Guards m_data: written on the main thread, read also by the artwork prefetch worker.
    mutable std::mutex m_mutex;
    QVariantMap m_data;
};
