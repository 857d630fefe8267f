#pragma once

#include "updates/FeedTransport.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>

namespace pallowmere {

// The feed request over QNetworkAccessManager: https only, certificates checked against the given
// trust (never ignored), redirects only to https on the trusted domain, the body capped and the whole
// exchange bounded by the request's time-out.
class NetworkFeedTransport final : public QObject, public FeedTransport
{
    Q_OBJECT

public:
    explicit NetworkFeedTransport(QSslConfiguration tls = QSslConfiguration::defaultConfiguration(),
                                  QObject* parent = nullptr);
    ~NetworkFeedTransport() override;

    void fetch(const FeedRequest& request, Completion completion) override;

private:
    QNetworkAccessManager manager_;
    QSslConfiguration tls_;
};

} // namespace pallowmere
