#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkInformation;

// Qt Network, with the Kerberos, proxy and resolver libraries it brings, costs every start
// time before main and memory, while the first screen needs none of it. It lives in a module
// opened on the first network use (Platform/Core/Modules.h); the application reaches it only
// through the small interfaces below.
namespace pt {

// A failure as the network layer numbers it, so that a code passes through unchanged: the
// named values are those the application tells apart; 201..299 are content errors and
// 401..499 server errors, both of which still carry a complete HTTP response.
enum class TransferError : int {
    None = 0,
    ConnectionRefused = 1,
    RemoteHostClosed = 2,
    HostNotFound = 3,
    TimedOut = 4,
    Cancelled = 5,
    TlsHandshakeFailed = 6,
    TemporaryNetworkFailure = 7,
    NetworkSessionFailed = 8,
    TooManyRedirects = 10,
    InsecureRedirect = 11,
    Unknown = 99,
    ProtocolUnknown = 301,
    ProtocolInvalidOperation = 302,
    ProtocolFailure = 399,
};

struct TransferRequest
{
    enum class Redirects { Manual, NoLessSafe };
    enum class Priority { Low, Normal, High };

    QUrl url;
    QByteArray method = QByteArrayLiteral("GET"); // GET and HEAD send no body
    QByteArray body;
    std::optional<QByteArray> contentType;
    QList<QPair<QByteArray, QByteArray>> headers;
    Redirects redirects = Redirects::Manual;
    std::optional<int> maximumRedirects;
    Priority priority = Priority::Normal;
    std::optional<int> transferTimeoutMs; // inactivity limit kept by the network layer
};

// One HTTP exchange, used on the thread of the access point that sent it. Deleting it ends
// the exchange.
class TransferReply : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QUrl url() const = 0;
    virtual TransferError error() const = 0;
    virtual bool isFinished() const = 0;
    // The status once the response's head has arrived.
    virtual std::optional<int> httpStatus() const = 0;
    virtual std::optional<qint64> contentLength() const = 0;
    virtual QByteArray rawHeader(const QByteArray &name) const = 0;
    virtual bool hasRawHeader(const QByteArray &name) const = 0;
    virtual QList<QPair<QByteArray, QByteArray>> rawHeaderPairs() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray read(qint64 maxSize) = 0;
    virtual QByteArray readAll() = 0;
    // How far the network layer reads ahead of what is taken out; 0 is unlimited.
    virtual void setReadBufferSize(qint64 size) = 0;
    virtual void abort() = 0;

Q_SIGNALS:
    void metaDataChanged();
    void readyRead();
    void finished();
    // Bytes moved in either direction.
    void progressed();
    // The certificate was refused; the exchange fails with a handshake error after this.
    void tlsErrors(int count);
};

// Sends requests on the thread that made it; its replies are its children.
class NetworkAccess : public QObject
{
public:
    using QObject::QObject;
    // Out of line, so that the program holds the class's type information, which the module
    // takes from it (FirstUseModules.dynamic-list).
    ~NetworkAccess() override;

    virtual TransferReply *send(const TransferRequest &request) = 0;
};

struct NetworkInformationReading
{
    enum class Reach { Unknown, Disconnected, Local, Site, Online };
    Reach reachability = Reach::Unknown;
    bool cellular = false;
    bool metered = false; // false where the backend cannot tell
};

inline constexpr const char *kNetworkModule = "pulsetide-network";
inline constexpr const char *kNetworkModuleSymbol = "pt_network_module";
inline constexpr int kNetworkModuleVersion = 1;

struct NetworkModule
{
    int version; // kNetworkModuleVersion
    // An access point for the calling thread, a child of `parent`.
    NetworkAccess *(*makeNetworkAccess)(QObject *parent);
    // The platform's network information backend, loaded on the main thread; nullptr when
    // none loads.
    QNetworkInformation *(*loadNetworkInformation)();
    NetworkInformationReading (*readNetworkInformation)(const QNetworkInformation *backend);
    // Calls `changed` on every change of reachability, medium or metered state while
    // `context` lives.
    void (*watchNetworkInformation)(QNetworkInformation *backend, QObject *context,
                                    std::function<void()> changed);
    // Whether an interface other than loopback is up, running and has an address.
    bool (*anyInterfaceConnected)();
};

using NetworkModuleFunction = const NetworkModule *(*)();

// The module's table, opened once from any thread; nullptr, logged, when it cannot be had.
// While the module is held back, a thread other than the main thread that needs it waits.
const NetworkModule *networkModule();

// Main thread. The start holds the module back until its first screen is shown, so that
// opening it never competes with that screen: holdNetworkModule() before anything can send a
// request, releaseNetworkModule() once the screen is up. refuseNetworkModule() when the
// application ends: whoever waits, or asks later, goes without (unless it is open already).
void holdNetworkModule();
void releaseNetworkModule();
void refuseNetworkModule();

} // namespace pt
