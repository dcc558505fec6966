// The entry of the module that holds Qt Network (see Platform/Core/NetworkAccess.h).
#include "Platform/Core/NetworkAccess.h"
#include "Platform/Net/Module/QtNetworkAccess.h"
#include "Platform/Net/Module/QtNetworkInformation.h"

namespace {

// The access point is a child of the given parent, which owns it from then on.
pt::NetworkAccess *makeNetworkAccess(QObject *parent)
{
    return new pt::QtNetworkAccess(parent);
}

// Carries kNetworkModuleVersion first, followed by the entry points that the loader of the module
// calls.
const pt::NetworkModule kModule{
    pt::kNetworkModuleVersion,
    &makeNetworkAccess,
    &pt::QtNetworkInformation::load,
    &pt::QtNetworkInformation::read,
    &pt::QtNetworkInformation::watch,
    &pt::QtNetworkInformation::anyInterfaceConnected,
};

} // namespace

// extern "C" keeps the symbol unmangled so that it can be looked up by name. The table is static
// and lives as long as the module.
extern "C" Q_DECL_EXPORT const pt::NetworkModule *pt_network_module()
{
    return &kModule;
}
