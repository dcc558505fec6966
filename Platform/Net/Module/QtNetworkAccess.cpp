/*
 * Adapts Qt Network to the platform's transfer interface. send translates a TransferRequest into a
 * QNetworkRequest and starts it on a QNetworkAccessManager owned by the access point. It then
 * wraps the QNetworkReply in a QtTransferReply that forwards the reply's signals and answers. The
 * wrapper owns the QNetworkReply and is itself a child of the access point, so deleting the
 * wrapper, or the access point, deletes the reply. Transfer error numbers equal those of
 * QNetworkReply, as checked at compile time, which lets error() be a plain cast.
 */
#include "Platform/Net/Module/QtNetworkAccess.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>

namespace pt {

namespace {

// The network layer's numbers pass through unchanged (see TransferError).
static_assert(int(TransferError::ConnectionRefused) == QNetworkReply::ConnectionRefusedError);
// Each pair is checked during the build, so a renumbered value stops compilation instead of
// mapping to the wrong error.
static_assert(int(TransferError::RemoteHostClosed) == QNetworkReply::RemoteHostClosedError);
static_assert(int(TransferError::HostNotFound) == QNetworkReply::HostNotFoundError);
static_assert(int(TransferError::TimedOut) == QNetworkReply::TimeoutError);
static_assert(int(TransferError::Cancelled) == QNetworkReply::OperationCanceledError);
static_assert(int(TransferError::TlsHandshakeFailed) == QNetworkReply::SslHandshakeFailedError);
static_assert(int(TransferError::TemporaryNetworkFailure) ==
              QNetworkReply::TemporaryNetworkFailureError);
static_assert(int(TransferError::NetworkSessionFailed) == QNetworkReply::NetworkSessionFailedError);
static_assert(int(TransferError::TooManyRedirects) == QNetworkReply::TooManyRedirectsError);
static_assert(int(TransferError::InsecureRedirect) == QNetworkReply::InsecureRedirectError);
static_assert(int(TransferError::Unknown) == QNetworkReply::UnknownNetworkError);
static_assert(int(TransferError::ProtocolUnknown) == QNetworkReply::ProtocolUnknownError);
static_assert(int(TransferError::ProtocolInvalidOperation) ==
              QNetworkReply::ProtocolInvalidOperationError);
static_assert(int(TransferError::ProtocolFailure) == QNetworkReply::ProtocolFailure);

// Low and High map to Qt's priorities. Normal, and any value outside the switch, give
// NormalPriority.
QNetworkRequest::Priority networkPriority(TransferRequest::Priority priority)
{
    switch (priority) {
    case TransferRequest::Priority::Low:
        return QNetworkRequest::LowPriority;
    case TransferRequest::Priority::High:
        return QNetworkRequest::HighPriority;
    case TransferRequest::Priority::Normal:
        break;
    }
    return QNetworkRequest::NormalPriority;
}

class QtTransferReply final : public TransferReply
{
public:
    // Both progress directions feed the same progressed signal without their byte counts, so
    // listeners only learn that something moved, as an inactivity timer needs.
    QtTransferReply(QNetworkReply *reply, QObject *parent) : TransferReply(parent), m_reply(reply)
    {
        // Deleting this deletes the reply, which ends the exchange.
        m_reply->setParent(this);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &TransferReply::metaDataChanged);
        connect(m_reply, &QNetworkReply::readyRead, this, &TransferReply::readyRead);
        connect(m_reply, &QNetworkReply::finished, this, &TransferReply::finished);
        connect(m_reply, &QNetworkReply::downloadProgress, this, &TransferReply::progressed);
        connect(m_reply, &QNetworkReply::uploadProgress, this, &TransferReply::progressed);
        // Only the count passes on. Because ignoreSslErrors is never called, Qt fails the reply
        // after this signal.
        connect(m_reply, &QNetworkReply::sslErrors, this,
                [this](const QList<QSslError> &errors) { Q_EMIT tlsErrors(int(errors.size())); });
    }

    QUrl url() const override { return m_reply->url(); }
    TransferError error() const override { return static_cast<TransferError>(m_reply->error()); }
    bool isFinished() const override { return m_reply->isFinished(); }
    // The attribute stays invalid until a status line is read, or when no HTTP answer arrived;
    // this then gives nullopt.
    std::optional<int> httpStatus() const override
    {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt;
    }
    // An absent header gives an invalid QVariant, so known stays false and the answer is nullopt.
    // "Content-Length: 0" gives 0.
    std::optional<qint64> contentLength() const override
    {
        bool known = false;
        const qint64 length =
            m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        return known ? std::optional<qint64>(length) : std::nullopt;
    }
    QByteArray rawHeader(const QByteArray &name) const override { return m_reply->rawHeader(name); }
    bool hasRawHeader(const QByteArray &name) const override { return m_reply->hasRawHeader(name); }
    QList<QPair<QByteArray, QByteArray>> rawHeaderPairs() const override
    {
        return m_reply->rawHeaderPairs();
    }
    qint64 bytesAvailable() const override { return m_reply->bytesAvailable(); }
    QByteArray read(qint64 maxSize) override { return m_reply->read(maxSize); }
    QByteArray readAll() override { return m_reply->readAll(); }
    void setReadBufferSize(qint64 size) override { m_reply->setReadBufferSize(size); }
    // Qt ends the reply with OperationCanceledError and may emit finished before abort returns.
    void abort() override { m_reply->abort(); }

private:
    QNetworkReply *m_reply; // child of this
};

} // namespace

// The manager belongs to the thread this object is created on; requests must come from that
// thread.
QtNetworkAccess::QtNetworkAccess(QObject *parent)
    : NetworkAccess(parent), m_manager(new QNetworkAccessManager(this))
{
}

TransferReply *QtNetworkAccess::send(const TransferRequest &request)
{
    QNetworkRequest networkRequest(request.url);
    // Manual leaves redirects to the caller. NoLessSafe follows them, except from https to http.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                request.redirects == TransferRequest::Redirects::Manual
                                    ? QNetworkRequest::ManualRedirectPolicy
                                    : QNetworkRequest::NoLessSafeRedirectPolicy);
    // When no maximum is set, Qt's default for the request applies.
    if (request.maximumRedirects)
        networkRequest.setMaximumRedirectsAllowed(*request.maximumRedirects);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    if (request.contentType)
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, *request.contentType);
    // Normal is Qt's default, so only Low and High are set.
    if (request.priority != TransferRequest::Priority::Normal)
        networkRequest.setPriority(networkPriority(request.priority));
    // The value is in milliseconds; when unset, Qt's own time-out setting applies.
    if (request.transferTimeoutMs)
        networkRequest.setTransferTimeout(*request.transferTimeoutMs);

    QNetworkReply *reply = nullptr;
    // The match is case-sensitive: "get" is not sent as a GET but goes to sendCustomRequest as the
    // method "get".
    if (request.method == "GET")
        reply = m_manager->get(networkRequest);
    else if (request.method == "HEAD")
        reply = m_manager->head(networkRequest);
    else if (request.method == "POST")
        reply = m_manager->post(networkRequest, request.body);
    else if (request.method == "PUT")
        reply = m_manager->put(networkRequest, request.body);
    else
        reply = m_manager->sendCustomRequest(networkRequest, request.method, request.body);
    // The wrapper is parented to this access point, so any reply not deleted by its user goes when
    // the access point goes.
    return new QtTransferReply(reply, this);
}

} // namespace pt
