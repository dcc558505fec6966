#pragma once

#include <QObject>
#include <QUrl>

class QLocalServer;

// One running application per data folder. The first instance listens on a local socket
// that only its user can open; a later one hands its link over and quits.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &dataHome, QObject *parent = nullptr);

    // True when another instance took the link; this process should exit then.
    bool handOverToRunningInstance(const QUrl &url);
    // Starts listening; answers whether this process is now the primary instance.
    bool listen();

Q_SIGNALS:
    void urlReceived(const QUrl &url);

private:
    void acceptConnection();

    QString m_name;
    QLocalServer *m_server = nullptr;
};
