#pragma once

#include "updates/FeedTransport.h"

#include <QString>
#include <QUrl>

#include <chrono>

namespace pallowmere {

// Where the update feed lives and which hosts may answer for it.
struct FeedEndpoint
{
    QUrl feedURL;
    // Lower-case domain; the answer's final host must equal it or end in "." followed by it.
    QString trustedDomain;
    std::chrono::milliseconds timeout = std::chrono::seconds(10);

    static constexpr qint64 maxFeedBytes = 64 * 1024;

    // The maker's feed, fixed at build time.
    static FeedEndpoint maker();

    // The one request of a check.
    FeedRequest request() const;

    bool operator==(const FeedEndpoint&) const = default;
};

// Scheme https (any case) and a host that is the domain or any subdomain of it, compared without case.
// Nothing else is normalised: a trailing dot fails, the port does not matter.
bool isTrustedFeedHost(const QUrl& url, const QString& trustedDomain);

} // namespace pallowmere
