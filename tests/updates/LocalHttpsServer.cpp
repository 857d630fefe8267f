/*
 * Runs a minimal HTTPS server for tests on a free port of 127.0.0.1. Each accepted socket buffers
 * its bytes until the header block ends, then answers once. The reply comes from the route table
 * by request path, or is a 404 for unknown paths. Every answered path is counted in requests_,
 * whether or not it has a route.
 */
#include "LocalHttpsServer.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <string>

namespace pallowmere {
namespace {

QByteArray decimal(long long value)
{
    // Formats a number as the decimal digits used in the status line and in Content-Length.
    return QByteArray::fromStdString(std::to_string(value));
}

} // namespace

LocalHttpsServer::LocalHttpsServer(const QSslCertificate& certificate, const QSslKey& key)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    // Clients are not asked for a certificate; only the server side presents one.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(configuration);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] {
        while (server_.hasPendingConnections()) {
            serve(qobject_cast<QSslSocket*>(server_.nextPendingConnection()));
        }
    });
    // Port 0 lets the system pick a free port; url() reads it back from serverPort().
    if (!server_.listen(QHostAddress::LocalHost, 0)) {
        qFatal("the test server cannot listen on 127.0.0.1");
    }
}

void LocalHttpsServer::route(const QByteArray& path, Reply reply)
{
    routes_.insert(path, std::move(reply));
}

QUrl LocalHttpsServer::url(const QString& host, const QString& path, const QString& scheme) const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(server_.serverPort());
    url.setPath(path);
    return url;
}

int LocalHttpsServer::requestCount() const
{
    int total = 0;
    for (const int count : requests_) {
        total += count;
    }
    return total;
}

void LocalHttpsServer::serve(QSslSocket* socket)
{
    if (!socket) {
        return;
    }
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
        // Header bytes may arrive across several readyRead signals, so they are collected in a
        // dynamic property on the socket itself.
        QByteArray received = socket->property("received").toByteArray() + socket->readAll();
        socket->setProperty("received", received);
        // The answered flag makes sure a socket gets only one reply, even if more bytes come in
        // after the blank line.
        if (!received.contains("\r\n\r\n") || socket->property("answered").toBool()) {
            return;
        }
        socket->setProperty("answered", true);
        const QList<QByteArray> requestLine = received.left(received.indexOf("\r\n")).split(' ');
        // A request line such as "GET /feed HTTP/1.1" splits into three parts, and the path is the
        // second. Any other shape is counted and answered under an empty path.
        answer(socket, requestLine.size() == 3 ? requestLine[1] : QByteArray());
    });
}

void LocalHttpsServer::answer(QSslSocket* socket, const QByteArray& path)
{
    requests_[path] += 1;
    // A path with no route gets 404 with body "{}".
    const Reply reply = routes_.value(path, Reply{404, "{}", {}, {}});
    QByteArray head = "HTTP/1.1 " + decimal(reply.status) + " Test\r\nContent-Type: application/json\r\n";
    if (!reply.location.isEmpty()) {
        head += "Location: " + reply.location + "\r\n";
    }
    if (reply.trickleInterval.count() > 0) {
        // Announces 1000000 bytes, then writes one space per interval from a timer owned by the
        // socket. The timer dies with the socket, and the body never completes.
        socket->write(head + "Content-Length: 1000000\r\n\r\n");
        auto* timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
        timer->start(reply.trickleInterval);
        return;
    }
    socket->write(head + "Content-Length: " + decimal(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                  reply.body);
    // After the full reply the connection closes, and the disconnected signal hands the socket to
    // deleteLater.
    socket->disconnectFromHost();
}

} // namespace pallowmere
