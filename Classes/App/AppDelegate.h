#pragma once

#include "App/AppServices.h"
#include "App/BackgroundTasks.h"
#include "Platform/Core/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class AppDelegateHelper;

namespace pt {
class Application;
}

// The application delegate: runs start-up in its fixed order and answers the application's
// life-cycle events, forwarding them to the download and audio services.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Connects the application's life-cycle signals to the handlers below.
    void attach(pt::Application &application);

    // The start-up sequence. Answers NO only when the database cannot be opened: start-up then
    // stops before anything reads it, and startupFailure() says why.
    bool applicationDidFinishLaunchingWithOptions();
    const QString &startupFailure() const { return m_startupFailure; }
    void saveLaunchScreenMetadata();

    bool canBecomeFirstResponder() const { return true; }
    bool isFirstResponder() const { return m_firstResponder; }
    bool isReceivingRemoteControlEvents() const { return m_receivingRemoteControl; }
    void remoteControlReceivedWithEvent(const RemoteControlEvent &event);

    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    // Starts the termination wait; terminationFinished() is emitted once the database is closed.
    void applicationWillTerminate();
    // Hands a "reset" link of the configured URL scheme on; every other link is ignored.
    // Answers NO in every case.
    bool applicationOpenURL(const QUrl &url);
    // Sees every link first; a link it answers true for goes no further. Only the test build
    // sets one (its test commands); the application a member runs has none.
    void setLinkHandler(std::function<bool(const QUrl &)> handler);
    void applicationHandleEventsForBackgroundURLSessionCompletionHandler(
        const QString &identifier, std::function<void()> completionHandler);

    AppDelegateHelper *helper() const { return m_helper.get(); }
    bool isTerminationFinished() const { return m_terminationFinished; }

Q_SIGNALS:
    void terminationFinished();
    // A statement found the open database damaged. `reason` is the line written to the system
    // log, in the words of a failed open; nothing is written to the file any more, and the run
    // ends as when the open fails (the caller shows why).
    void databaseDamaged(const QString &reason);

private:
    void finishTermination(const QString &logLine, bool expired);
    void databaseFoundDamaged(const QString &detail);

    std::unique_ptr<AppDelegateHelper> m_helper;
    std::function<bool(const QUrl &)> m_linkHandler;
    BackgroundTasks::Id m_terminationTask = BackgroundTasks::InvalidId;
    QString m_startupFailure;
    pt::NotificationObserver m_damageObserver;
    bool m_terminating = false;
    bool m_terminationFinished = false;
    bool m_receivingRemoteControl = false;
    bool m_firstResponder = false;
};
