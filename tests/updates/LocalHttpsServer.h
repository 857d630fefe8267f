#pragma once

#include <QByteArray>
#include <QHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QUrl>

#include <chrono>

class QSslSocket;

namespace pallowmere {

// A small HTTP/1.1 server over TLS on 127.0.0.1, answering each path with a fixed reply. It runs on the
// test's own event loop.
class LocalHttpsServer
{
public:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        // Sent as Location when not empty.
        QByteArray location;
        // Announces the body, then sends one byte per interval and never finishes.
        std::chrono::milliseconds trickleInterval{0};
    };

    LocalHttpsServer(const QSslCertificate& certificate, const QSslKey& key);

    void route(const QByteArray& path, Reply reply);
    // An address on this server under the given host name.
    QUrl url(const QString& host, const QString& path, const QString& scheme = QStringLiteral("https")) const;
    int requestCount(const QByteArray& path) const { return requests_.value(path); }
    int requestCount() const;

private:
    void serve(QSslSocket* socket);
    void answer(QSslSocket* socket, const QByteArray& path);

    QSslServer server_;
    QHash<QByteArray, Reply> routes_;
    QHash<QByteArray, int> requests_;
};

} // namespace pallowmere
