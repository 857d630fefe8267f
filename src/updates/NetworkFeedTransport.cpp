/*
 * Performs one guarded HTTPS GET per fetch. fetch rejects non-https addresses and otherwise
 * configures the request with the given TLS settings, no cache and user-verified redirects, then
 * hands the reply to a FeedFetch child. FeedFetch collects the body, vets each redirect against
 * the trusted domain, enforces the size cap and a whole-exchange deadline, then converts the
 * finished reply into a FeedFetchResult, calls the completion once and deletes itself. The
 * transport's destructor cancels fetches still in flight, so their completions never run.
 */
#include "updates/NetworkFeedTransport.h"

#include "base/NumberText.h"
#include "updates/FeedEndpoint.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <string>

namespace pallowmere {
namespace {

// One request in flight. A child of the transport, so it dies with it; its reply is a child of the
// manager and is torn down by the transport first.
class FeedFetch final : public QObject
{
    Q_OBJECT

public:
    FeedFetch(QObject* parent, QNetworkReply* reply, const FeedRequest& request,
              FeedTransport::Completion completion)
        : QObject(parent)
        , reply_(reply)
        , request_(request)
        , completion_(std::move(completion))
    {
        connect(reply_, &QNetworkReply::redirected, this,
                [this](const QUrl& target) { onRedirected(target); });
        connect(reply_, &QNetworkReply::readyRead, this, [this] { readBody(); });
        connect(reply_, &QNetworkReply::finished, this, [this] { onFinished(); });
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, [this] {
            abortWith(QStringLiteral("no complete answer within ") +
                      QString::fromStdString(NumberText::integer(request_.timeout.count())) +
                      QStringLiteral(" ms"));
        });
        // The deadline starts here, so it spans connecting, redirects and reading together. The
        // transfer timeout set on the request only fires when data stalls.
        deadline_.start(request_.timeout);
    }

    // Silences the reply and aborts it without calling the completion.
    void cancel()
    {
        deadline_.stop();
        disconnect(reply_, nullptr, this, nullptr);
        // abort() emits finished, but the disconnect above keeps onFinished from running, so the
        // completion is dropped.
        reply_->abort();
        // Deleted at once rather than later, because this runs from the transport's destructor.
        delete reply_;
        reply_ = nullptr;
    }

    QNetworkReply* reply() const { return reply_; }

private:
    void onRedirected(const QUrl& target)
    {
        const QUrl next = reply_->url().resolved(target);
        if (isTrustedFeedHost(next, request_.trustedDomain)) {
            // Under UserVerifiedRedirectPolicy the reply follows a redirect only after this
            // signal.
            emit reply_->redirectAllowed();
        } else {
            abortWith(QStringLiteral("badRedirect"));
        }
    }

    void readBody()
    {
        body_ += reply_->readAll();
        // Checked on every chunk, so the answer is cut off as soon as it passes the cap. With the
        // default endpoint's 65536 bytes, a 65537-byte body fails.
        if (body_.size() > request_.maxBodyBytes) {
            abortWith(QStringLiteral("the answer is larger than ") +
                      QString::fromStdString(NumberText::integer(request_.maxBodyBytes)) +
                      QStringLiteral(" bytes"));
        }
    }

    // abort() finishes the reply at once; onFinished then reports the first reason given.
    void abortWith(const QString& failure)
    {
        // When the deadline and the size cap both abort, only the first reason is reported.
        if (failure_.isEmpty()) {
            failure_ = failure;
        }
        reply_->abort();
    }

    void onFinished()
    {
        deadline_.stop();
        if (failure_.isEmpty()) {
            readBody();
        }
        FeedFetchResult result;
        // The status attribute is invalid when no HTTP answer arrived; that becomes a nullopt
        // statusCode below.
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool isHttp = status.isValid();
        if (!failure_.isEmpty()) {
            result.failure = failure_;
        } else if (reply_->error() != QNetworkReply::NoError && !(isHttp && status.toInt() != 200)) {
            // A transport failure; an HTTP error status is judged by the checker instead.
            result.failure = reply_->errorString();
        } else {
            // The reply's url is the address after any followed redirects, which the checker vets
            // again.
            result.response = FeedResponse{isHttp ? std::optional<int>(status.toInt()) : std::nullopt,
                                           reply_->url(), body_};
        }
        disconnect(reply_, nullptr, this, nullptr);
        reply_->deleteLater();
        reply_ = nullptr;
        // The completion is moved out first, so the callback can start another fetch without
        // touching this object's state.
        auto completion = std::move(completion_);
        deleteLater();
        completion(std::move(result));
    }

    QNetworkReply* reply_;
    FeedRequest request_;
    FeedTransport::Completion completion_;
    QTimer deadline_;
    QByteArray body_;
    QString failure_;
};

} // namespace

NetworkFeedTransport::NetworkFeedTransport(QSslConfiguration tls, QObject* parent)
    : QObject(parent)
    , tls_(std::move(tls))
{}

NetworkFeedTransport::~NetworkFeedTransport()
{
    // Only fetches whose reply is live are cancelled; a finished one has a null reply and is
    // already awaiting deleteLater.
    for (FeedFetch* fetch : findChildren<FeedFetch*>(Qt::FindDirectChildrenOnly)) {
        if (fetch->reply()) {
            fetch->cancel();
        }
    }
}

void NetworkFeedTransport::fetch(const FeedRequest& request, Completion completion)
{
    if (request.url.scheme().toLower() != QLatin1String("https")) {
        // Reported through a zero-delay timer, so the completion still runs later and never inside
        // fetch.
        QTimer::singleShot(0, this, [completion = std::move(completion)] {
            completion(FeedFetchResult{std::nullopt, QStringLiteral("the feed address is not https")});
        });
        return;
    }
    QNetworkRequest networkRequest(request.url);
    networkRequest.setSslConfiguration(tls_);
    networkRequest.setTransferTimeout(static_cast<int>(request.timeout.count()));
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The cache is neither read nor written, so every check sees the server's current feed.
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::UserVerifiedRedirectPolicy);
    // The FeedFetch is parented to the transport and deletes itself after completing.
    new FeedFetch(this, manager_.get(networkRequest), request, std::move(completion));
}

} // namespace pallowmere

#include "NetworkFeedTransport.moc"
