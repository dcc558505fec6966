#pragma once

#include "Platform/Core/NetworkAccess.h"

class QNetworkAccessManager;

namespace pt {

// The access point over a QNetworkAccessManager of the calling thread.
class QtNetworkAccess final : public NetworkAccess
{
public:
    explicit QtNetworkAccess(QObject *parent);

    TransferReply *send(const TransferRequest &request) override;

private:
    QNetworkAccessManager *m_manager; // child of this
};

} // namespace pt
