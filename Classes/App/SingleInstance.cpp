#include "App/SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {
constexpr int kMaxLinkBytes = 4096;
}

SingleInstance::SingleInstance(const QString &dataHome, QObject *parent) : QObject(parent)
{
    const QByteArray digest =
        QCryptographicHash::hash(dataHome.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    m_name = QStringLiteral("pulsetide-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

bool SingleInstance::handOverToRunningInstance(const QUrl &url)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(500))
        return false;
    socket.write(url.toEncoded() + '\n');
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A stale socket left by a crashed instance: nobody answers on it, so take it over.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaxLinkBytes) {
                socket->abort();
                return;
            }
            while (socket->canReadLine()) {
                const QUrl url = QUrl::fromEncoded(socket->readLine().trimmed(), QUrl::StrictMode);
                if (url.isValid() && !url.scheme().isEmpty())
                    Q_EMIT urlReceived(url);
            }
        });
    }
}
