#pragma once

#include <QObject>
#include <QUrl>

#include <memory>

namespace pt {
class Reachability;
struct Error;
} // namespace pt

// The start-up steps the application delegate runs once, in a fixed order.
class AppDelegateHelper : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegateHelper(QObject *parent = nullptr);
    ~AppDelegateHelper() override;

    void trackLaunch();
    void configureLogging();
    void loadConfiguration();
    void applyTheme();
    void trackReachability();
    void registerCrashReporting();
    void registerAnalytics();
    void registerBetaDistribution();
    // Answers whether the database is open with its schema; `error` (when given) says why not.
    bool initialiseDatabase(pt::Error *error = nullptr);

    void handleResetOpenWithURL(const QUrl &url);

    // The watcher created for the current endpoint's host (the "responder").
    pt::Reachability *responder() const { return m_responder.get(); }

private:
    std::unique_ptr<pt::Reachability> m_responder;
};
