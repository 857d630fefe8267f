/*
 * Builds the feed endpoint from build-time macros and turns it into the single request a check
 * sends. It also decides whether a URL may answer for the trusted domain.
 */
#include "updates/FeedEndpoint.h"

namespace pallowmere {

FeedEndpoint FeedEndpoint::maker()
{
    return FeedEndpoint{QUrl(QStringLiteral(PALLOWMERE_UPDATE_FEED_URL), QUrl::StrictMode),
                        QStringLiteral(PALLOWMERE_UPDATE_TRUSTED_DOMAIN)};
}

FeedRequest FeedEndpoint::request() const
{
    return FeedRequest{feedURL, trustedDomain, timeout, maxFeedBytes};
}

bool isTrustedFeedHost(const QUrl& url, const QString& trustedDomain)
{
    if (url.scheme().toLower() != QLatin1String("https")) {
        return false;
    }
    // The ACE form, so an internationalised host is compared as the name DNS resolves.
    const QString host = url.host(QUrl::EncodeUnicode).toLower();
    const QString domain = trustedDomain.toLower();
    // Without this test an empty domain would accept any host ending in ".", and an empty host
    // would equal an empty domain.
    if (host.isEmpty() || domain.isEmpty()) {
        return false;
    }
    // The dot keeps lookalikes out: with domain "example.org", "a.example.org" passes but
    // "badexample.org" fails.
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

} // namespace pallowmere
