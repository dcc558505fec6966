/*
 * Connects the configuration's "endpoints" member to an EndpointMap carried in a QVariant.
 * JSONTransformerForKey hands out a transformer only for that key. The transformer's reader builds
 * the table member by member, and its writer turns the table back into a JSON object.
 */
#include "Services/Config/Endpoint.h"

#include "Platform/Core/Bundle.h"

std::optional<pt::JsonTransformer> Endpoints::JSONTransformerForKey(QByteArrayView key)
{
    // The comparison is exact, so "Endpoints" or "endpoint" gets no transformer.
    if (key == "endpoints")
        return endpointsJSONTransformer();
    return std::nullopt;
}

pt::JsonTransformer Endpoints::endpointsJSONTransformer()
{
    return {[](const std::optional<QJsonValue> &json) -> pt::Result<QVariant> {
                // A missing member reads as an empty QVariant, not as an error.
                if (!json)
                    return QVariant();
                // Anything but an object fails the whole table, and no endpoint is kept.
                if (!json->isObject()) {
                    return pt::JsonMapping::makeError(pt::JsonMapping::NotAnObject,
                                                      QStringLiteral("expected an object"));
                }
                EndpointMap table;
                const QJsonObject members = json->toObject();
                // A QJsonObject holds each key once, so the table never gets a duplicate name.
                for (auto it = members.begin(); it != members.end(); ++it) {
                    auto endpoint = pt::JsonMapper::fromJson<Endpoint>(it.value());
                    // Only a member that fails to map is dropped. With {"a": {...}, "b": 5}, "a"
                    // is kept and the log names "b".
                    if (endpoint) {
                        table.insert(it.key(), std::move(endpoint).value());
                    } else {
                        // Left out; the other endpoints stay usable.
                        pt::Bundle::logUnreadable(QStringLiteral("endpoints.json"),
                                                  QStringLiteral("endpoint \"%1\" is left out: %2")
                                                      .arg(it.key(), endpoint.error().message));
                    }
                }
                return QVariant::fromValue(table);
            },
            [](const QVariant &value) -> std::optional<QJsonValue> {
                QJsonObject members;
                // A QVariant that holds no EndpointMap converts to an empty map here, so the
                // writer produces {}.
                const EndpointMap table = value.value<EndpointMap>();
                for (auto it = table.begin(); it != table.end(); ++it) {
                    auto json = pt::JsonMapper::toJson(it.value());
                    // An endpoint that cannot be written is left out of the object rather than
                    // failing the whole table.
                    if (json)
                        members.insert(it.key(), json.value());
                }
                return members;
            }};
}
