#pragma once

#include "Platform/Media/RemoteCommand.h"
#include "Services/Config/BrandConfigLayer.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

// Seams through which start-up and the life cycle reach services that live in other parts
// of the application (downloads, audio, brand, the reset link). Each service registers its
// real implementation at start; until it does, a do-nothing stand-in answers.

// The application delegate hands remote-control events on to the player.
using RemoteControlEvent = pt::RemoteControlEvent;

class DownloadLifecycle
{
public:
    virtual ~DownloadLifecycle() = default;
    virtual void didFinishLaunching() {}
    virtual void didEnterBackground() {}
    virtual void didEnterForeground() {}
    // Calls completion on the main thread once no download is left in a foreground session.
    virtual void willTerminateCompletion(std::function<void()> completion) { completion(); }
    // The termination wait ran out before its completion: keep what can be kept now, while
    // the database is still open, and touch it no more afterwards.
    virtual void terminationWaitExpired() {}
    virtual void handleEventsForBackgroundURLSession(const QString &identifier,
                                                     std::function<void()> completionHandler)
    {
        Q_UNUSED(identifier);
        completionHandler();
    }
};

class RemoteControlReceiver
{
public:
    virtual ~RemoteControlReceiver() = default;
    virtual void remoteControlReceivedWithEvent(const RemoteControlEvent &) {}
};

class BrandSetup
{
public:
    virtual ~BrandSetup() = default;
    virtual void loadConfig() {}
    virtual BrandConfigLayer brandLayer() const { return {}; }
    virtual void applyBrand() {}
};

namespace AppServices {

// The registered implementations are not owned here; they live for the whole process
// (singletons) or, in tests, for the test.
DownloadLifecycle &downloads();
void setDownloads(DownloadLifecycle *service);

RemoteControlReceiver &remoteControls();
void setRemoteControls(RemoteControlReceiver *receiver);

BrandSetup &brand();
void setBrand(BrandSetup *brand);

using ResetLinkHandler = std::function<void(const QUrl &)>;
void setResetLinkHandler(ResetLinkHandler handler);
const ResetLinkHandler &resetLinkHandler();

// Test hook: back to the stand-ins.
void resetAll();

} // namespace AppServices
