#pragma once

#include "Platform/Core/JsonMapper.h"

#include <QMap>
#include <QString>

// One REST server of the brand: host (optionally with ":port") and whether it speaks HTTPS.
class Endpoint
{
    Q_GADGET
    Q_PROPERTY(QString host MEMBER host)
    Q_PROPERTY(bool secure MEMBER secure)

public:
    QString host;
    bool secure = false;

    friend bool operator==(const Endpoint &, const Endpoint &) = default;
};

using EndpointMap = QMap<QString, Endpoint>;

// The endpoint table, by endpoint name.
class Endpoints
{
    Q_GADGET
    Q_PROPERTY(EndpointMap endpoints MEMBER endpoints)

public:
    EndpointMap endpoints;

    static std::optional<pt::JsonTransformer> JSONTransformerForKey(QByteArrayView key);
    // Maps each member of the object to an Endpoint under the member's name; a member that
    // cannot be mapped is left out so that the rest of the table stays usable.
    static pt::JsonTransformer endpointsJSONTransformer();

    friend bool operator==(const Endpoints &, const Endpoints &) = default;
};
