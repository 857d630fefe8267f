#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace pallowmere {

// One GET of the update feed.
struct FeedRequest
{
    QUrl url;
    // Redirects are followed only to https addresses on this domain or its subdomains.
    QString trustedDomain;
    // Bounds the whole exchange, so a server that trickles bytes cannot keep a check running.
    std::chrono::milliseconds timeout{0};
    // A longer body fails the request.
    qint64 maxBodyBytes = 0;

    bool operator==(const FeedRequest&) const = default;
};

// What the server answered; the status is absent when the answer was not HTTP.
struct FeedResponse
{
    std::optional<int> statusCode;
    QUrl finalURL;
    QByteArray body;

    bool operator==(const FeedResponse&) const = default;
};

// Either a response or, when the request itself failed, a description of the failure for the log.
struct FeedFetchResult
{
    std::optional<FeedResponse> response;
    QString failure;

    bool operator==(const FeedFetchResult&) const = default;
};

// Carries the feed request to the network. The completion runs exactly once, later, on the thread that
// called fetch, unless the transport is destroyed first.
class FeedTransport
{
public:
    using Completion = std::function<void(FeedFetchResult)>;

    virtual ~FeedTransport() = default;
    virtual void fetch(const FeedRequest& request, Completion completion) = 0;
};

} // namespace pallowmere
