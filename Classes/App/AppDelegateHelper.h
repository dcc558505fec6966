#pragma once

#include <QObject>
#include <QUrl>

#include <memory>

namespace pt {
class Reachability;
}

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
    // Answers whether the database is open with its schema.
    bool initialiseDatabase();

    void handleResetOpenWithURL(const QUrl &url);

    // The watcher created for the current endpoint's host (the "responder").
    pt::Reachability *responder() const { return m_responder.get(); }

private:
    std::unique_ptr<pt::Reachability> m_responder;
};
