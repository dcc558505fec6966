#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QUrl>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
struct Response;
} // namespace httplib

namespace pt::test {

// A tiny image server on 127.0.0.1 and a free port:
//   /img/<name>.png   a 4 by 3 PNG whose colour depends on the name
//   /text.png         200 with a body that is not an image
//   /announced/<n>.png  n bytes of zeros, their length announced, sent as they are taken
//   /chunked/<n>.png    the same without a length (chunked), as a server that hides it
//   /padded/<n>.png     a 4 by 3 PNG padded with zeros to n bytes, length announced
//   anything else     404
// It counts the requests and the body bytes it has sent per path.
class ImageServer
{
public:
    ImageServer();
    ~ImageServer();

    QUrl url(const QString &path) const;
    int requests(const QString &path) const;
    qint64 bytesSent(const QString &path) const;
    static QColor colourFor(const QString &name);
    static QByteArray pngFor(const QString &name);

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    void serveLarge(const QString &path, httplib::Response &response);

    mutable std::mutex m_mutex; // guards m_requests and m_sent; server threads write, tests read
    std::map<QString, int> m_requests;
    std::map<QString, qint64> m_sent;
};

} // namespace pt::test
