/*
 * Declares the Qt-backed network information functions that the module entry places in its table.
 */
#pragma once

#include "Platform/Core/NetworkAccess.h"

namespace pt::QtNetworkInformation {

QNetworkInformation *load();
NetworkInformationReading read(const QNetworkInformation *backend);
void watch(QNetworkInformation *backend, QObject *context, std::function<void()> changed);
bool anyInterfaceConnected();

} // namespace pt::QtNetworkInformation
