#pragma once

#include "Platform/Core/JsonMapper.h"
#include "Platform/Core/Promise.h"
#include "Platform/Net/HttpClient.h"
#include "Services/API/APIHelper.h"

#include <QJsonObject>
#include <functional>
#include <optional>

// The version-1 call every REST resource class makes: a client from APIHelper, the resource's
// URL, one GET or POST, then the settle rules. A resource call is a few lines on top:
//
//     return APICallV1::send<AccountPtr>(
//         APICallV1::get(QStringLiteral("/users/%1/profile").arg(APIHelper::pathSegment(id))),
//         APICallV1::Settle::standard(), [](const QJsonObject &envelope) {
//             return APICallV1::mapObject<AccountAPIModelV1>(envelope, QStringLiteral("user"))
//                 ...;
//         });
//
// Handlers run on the main thread; the promise body (building the client, which reads the
// stored account) runs on the calling thread.
namespace APICallV1 {

struct Request
{
    pt::HttpMethod method = pt::HttpMethod::Get;
    QString path; // resource path; values inside it already encoded with APIHelper::pathSegment
    // The body of a POST; the query string of a GET.
    QJsonObject parameters;
};

inline Request get(const QString &path, const QJsonObject &parameters = {})
{
    return {pt::HttpMethod::Get, path, parameters};
}
inline Request post(const QString &path, const QJsonObject &parameters = {})
{
    return {pt::HttpMethod::Post, path, parameters};
}

// What a call does when no valid envelope arrives.
enum class OnTransportFailure {
    RejectWithError,   // the client's error (no connection, time-out, non-2xx, not JSON)
    RejectWithNothing, // the error is dropped
    FulfilWithNothing, // the call counts as succeeded (validation without a network)
};

struct Settle
{
    OnTransportFailure transportFailure = OnTransportFailure::RejectWithError;
    // Checked together with the envelope; an envelope of another shape is not valid.
    std::optional<APIHelper::ResponseType> expectedResponse;

    static Settle standard() { return {}; }
    static Settle dropErrors() { return {OnTransportFailure::RejectWithNothing, std::nullopt}; }
};

// Reads the call's value out of a valid envelope; an error rejects the call with it.
template <typename T>
using PayloadReader = std::function<pt::Result<T>(const QJsonObject &envelope)>;

// Sends the request with a fresh version-1 client. Fulfils with every response that arrived
// as a JSON success (2xx, JSON type, JSON body); rejects with the client's error otherwise.
pt::Promise<pt::HttpResponse> transmit(const Request &request);

// A call whose envelope is all there is to it: fulfils on a valid envelope, rejects with
// nothing on any other.
pt::Promise<void> sendWithoutPayload(const Request &request, Settle settle);

template <typename T>
pt::Promise<T> send(const Request &request, Settle settle, PayloadReader<T> read)
{
    using Promise = pt::Promise<T>;
    return Promise([&](typename Promise::Fulfil fulfil, typename Promise::Reject reject) {
        transmit(request)
            .then([fulfil, reject, settle, read](const pt::HttpResponse &response) {
                if (!response.json || !APIHelper::validResponseExpectsResponseType(
                                          *response.json, settle.expectedResponse)) {
                    reject();
                    return;
                }
                auto value = read(response.json->object());
                if (!value) {
                    reject(value.error());
                    return;
                }
                fulfil(std::move(value).value());
            })
            .catchError([reject, settle](const std::optional<pt::Error> &error) {
                // A value-returning call has nothing to fulfil with: fulfilling is only for
                // calls without payload.
                if (settle.transportFailure == OnTransportFailure::RejectWithError)
                    reject(error);
                else
                    reject();
            });
    });
}

// The model under `key` of the envelope; a missing key or a value of the wrong shape is a
// mapping error.
template <pt::JsonModel M> pt::Result<M> mapObject(const QJsonObject &envelope, const QString &key)
{
    return pt::JsonMapper::fromJson<M>(envelope.value(key));
}

template <pt::JsonModel M> pt::Result<QList<M>> mapList(const QJsonValue &value)
{
    return pt::JsonMapper::listFromJson<M>(value);
}

} // namespace APICallV1
