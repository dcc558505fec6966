#include "App/AppServices.h"

namespace AppServices {

namespace {

struct Registry
{
    DownloadLifecycle standInDownloads;
    RemoteControlReceiver standInRemote;
    BrandSetup standInBrand;
    DownloadLifecycle *downloads = nullptr;
    RemoteControlReceiver *remote = nullptr;
    BrandSetup *brand = nullptr;
    ResetLinkHandler resetLink;
};

Registry &registry()
{
    // Because it is built on first use, a setter called before any getter still finds the registry
    // constructed.
    static Registry r;
    return r;
}

} // namespace

DownloadLifecycle &downloads()
{
    auto &r = registry();
    return r.downloads ? *r.downloads : r.standInDownloads;
}

void setDownloads(DownloadLifecycle *service)
{
    registry().downloads = service;
}

RemoteControlReceiver &remoteControls()
{
    auto &r = registry();
    return r.remote ? *r.remote : r.standInRemote;
}

void setRemoteControls(RemoteControlReceiver *receiver)
{
    registry().remote = receiver;
}

BrandSetup &brand()
{
    auto &r = registry();
    return r.brand ? *r.brand : r.standInBrand;
}

void setBrand(BrandSetup *brand)
{
    registry().brand = brand;
}

void setResetLinkHandler(ResetLinkHandler handler)
{
    registry().resetLink = std::move(handler);
}

const ResetLinkHandler &resetLinkHandler()
{
    return registry().resetLink;
}

void resetAll()
{
    auto &r = registry();
    r.downloads = nullptr;
    r.remote = nullptr;
    r.brand = nullptr;
    r.resetLink = nullptr;
}

} // namespace AppServices
