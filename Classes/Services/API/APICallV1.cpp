/*
 * Sends a version-1 request and settles its promise. transmit() builds a fresh client and URL from
 * APIHelper on every call and picks the HTTP verb. sendWithoutPayload() waits for the response and
 * judges its envelope with the expected response type from Settle. When no response arrives,
 * Settle's transportFailure decides whether to reject with the error, reject with nothing or
 * fulfil.
 */
#include "Services/API/APICallV1.h"

namespace APICallV1 {

namespace {

pt::QueryItems queryItems(const QJsonObject &parameters)
{
    pt::QueryItems items;
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        items.append({it.key(), it.value().toVariant().toString()});
    return items;
}

} // namespace

pt::Promise<pt::HttpResponse> transmit(const Request &request)
{
    const pt::HttpClient client = APIHelper::managerWithVersion(1);
    const QUrl url = APIHelper::urlForResource(request.path);
    // Nothing of the request is logged here: bodies, headers and even paths (a reset token
    // travels in one) may hold secrets.
    switch (request.method) {
    case pt::HttpMethod::Post:
        return client.postJson(url, request.parameters);
    case pt::HttpMethod::Put:
        return client.putJson(url, request.parameters);
    // Any method other than Post and Put is sent as a GET, with the parameters as the query
    // string.
    default:
        return client.getJson(url, queryItems(request.parameters));
    }
}

pt::Promise<void> sendWithoutPayload(const Request &request, Settle settle)
{
    return pt::Promise<void>(
        [&](pt::Promise<void>::Fulfil fulfil, pt::Promise<void>::Reject reject) {
            transmit(request)
                .then([fulfil, reject, settle](const pt::HttpResponse &response) {
                    // A body that is not JSON, or an envelope that fails the check, rejects with
                    // nothing.
                    if (response.json && APIHelper::validResponseExpectsResponseType(
                                             *response.json, settle.expectedResponse))
                        fulfil();
                    else
                        reject();
                })
                .catchError([fulfil, reject, settle](const std::optional<pt::Error> &error) {
                    switch (settle.transportFailure) {
                    case OnTransportFailure::RejectWithError:
                        reject(error);
                        break;
                    case OnTransportFailure::RejectWithNothing:
                        reject();
                        break;
                    case OnTransportFailure::FulfilWithNothing:
                        fulfil();
                        break;
                    }
                });
        });
}

} // namespace APICallV1
