/*
 * Tests the pieces that turn fetched bytes into an offered update: three-part version parsing and
 * ordering, the trusted-host rule and the built-in endpoint, the https address filter, JSON feed
 * decoding, and release-note summaries. Most tests run a table of inputs and tag each failing
 * expectation with the input that caused it.
 */
#include "updates/UpdateFeed.h"

#include "updates/FeedEndpoint.h"
#include "updates/VersionComponents.h"

#include <gtest/gtest.h>

#include <string>

namespace pallowmere {
namespace {

// Exactly three parts are accepted. Each part may have leading zeros and one sign but may not be
// negative, so "-0" reads as 0 while "1.-1.0" is refused. Values may go up to 9223372036854775807,
// the largest signed 64-bit integer, and one more is refused. Spaces, prefixes, suffixes and empty
// parts are all refused.
TEST(VersionComponents, ParsesThreeNonNegativeParts)
{
    const struct
    {
        const char* text;
        std::optional<VersionComponents> expected;
    } cases[] = {
        {"1.2.3", VersionComponents{1, 2, 3}},
        {"01.2.3", VersionComponents{1, 2, 3}},
        {"+1.2.3", VersionComponents{1, 2, 3}},
        {"-0.1.2", VersionComponents{0, 1, 2}},
        {"0.0.9223372036854775807", VersionComponents{0, 0, 9223372036854775807}},
        {"1.2", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"1.2.3-beta", std::nullopt},
        {"1..3", std::nullopt},
        {"1.2.", std::nullopt},
        {".1.2", std::nullopt},
        {"1.-1.0", std::nullopt},
        {"v1.2.3", std::nullopt},
        {" 1.2.3", std::nullopt},
        {"1.2.3 ", std::nullopt},
        {"1.2.9223372036854775808", std::nullopt},
        {"1.2.-9223372036854775808", std::nullopt},
        {"+-1.2.3", std::nullopt},
        {"+.2.3", std::nullopt},
        {"1_0.2.3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(versionComponents(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
    // Digits of other scripts are not ASCII digits.
    EXPECT_EQ(versionComponents(QStringLiteral("1.2.\u0663")), std::nullopt);
}

// Parts compare as numbers from left to right, so 1.2.10 is newer than 1.2.9, and leading zeros
// change nothing in either direction.
TEST(VersionComponents, ComparesPartByPart)
{
    const auto older = [](const char* a, const char* b) {
        return isVersionOlder(*versionComponents(QString::fromUtf8(a)),
                              *versionComponents(QString::fromUtf8(b)));
    };
    EXPECT_TRUE(older("1.2.9", "1.2.10"));
    EXPECT_FALSE(older("1.10.0", "1.9.9"));
    EXPECT_TRUE(older("1.9.9", "1.10.0"));
    EXPECT_TRUE(older("1.99.99", "2.0.0"));
    EXPECT_FALSE(older("01.2.3", "1.2.3"));
    EXPECT_FALSE(older("1.2.3", "01.2.3"));
}

// The host must equal the domain or end with a dot plus the domain, compared without regard to
// case, and the scheme must be https. Port and user info do not matter. A trailing dot, a
// look-alike prefix, a missing host or a bare "org" is refused.
TEST(FeedEndpoint, TrustedHostIsTheDomainOrASubdomain)
{
    const QString domain = QStringLiteral("pallowmere.org");
    const struct
    {
        const char* url;
        bool trusted;
    } cases[] = {
        {"https://pallowmere.org/updates/pallowmere.json", true},
        {"https://cdn.eu.pallowmere.org/x", true},
        {"HTTPS://PALLOWMERE.ORG/x", true},
        {"https://Updates.Pallowmere.Org:8443/x", true},
        {"https://user@pallowmere.org/x", true},
        {"https://evilpallowmere.org/x", false},
        {"https://pallowmere.org.evil.example/x", false},
        {"https://pallowmere.org./x", false},
        {"http://pallowmere.org/x", false},
        {"https:///x", false},
        {"pallowmere.org/x", false},
        {"https://org/x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isTrustedFeedHost(QUrl(QString::fromUtf8(c.url)), domain), c.trusted) << c.url;
    }
}

// The built-in endpoint must be https on a fixed path with no query or fragment, use a lowercase
// domain, and pass its own host check. Its request carries the same address and domain, a
// 10-second timeout and a positive body limit.
TEST(FeedEndpoint, MakersFeedIsConsistentAndRequestIsBounded)
{
    const FeedEndpoint endpoint = FeedEndpoint::maker();
    EXPECT_TRUE(endpoint.feedURL.isValid());
    EXPECT_EQ(endpoint.feedURL.scheme(), QStringLiteral("https"));
    EXPECT_EQ(endpoint.feedURL.path(), QStringLiteral("/updates/pallowmere.json"));
    EXPECT_FALSE(endpoint.feedURL.hasQuery());
    EXPECT_FALSE(endpoint.feedURL.hasFragment());
    EXPECT_EQ(endpoint.trustedDomain, endpoint.trustedDomain.toLower());
    EXPECT_TRUE(isTrustedFeedHost(endpoint.feedURL, endpoint.trustedDomain));

    const FeedRequest request = endpoint.request();
    EXPECT_EQ(request.url, endpoint.feedURL);
    EXPECT_EQ(request.trustedDomain, endpoint.trustedDomain);
    EXPECT_EQ(request.timeout, std::chrono::seconds(10));
    EXPECT_GT(request.maxBodyBytes, 0);
}

// The scheme is matched without regard to case, and a non-empty, well-formed host is required.
// Other schemes, empty text and relative paths give std::nullopt.
TEST(UpdateFeed, HttpsURLNeedsSchemeAndHost)
{
    EXPECT_EQ(httpsURL(QStringLiteral("https://downloads.example.net/Pallowmere-2.0.0.deb")),
              QUrl(QStringLiteral("https://downloads.example.net/Pallowmere-2.0.0.deb")));
    EXPECT_TRUE(httpsURL(QStringLiteral("HTTPS://example.net/x")).has_value());
    for (const char* text :
         {"https://", "https:///path", "ftp://example.net/x", "http://example.net/x", "file:///etc/passwd",
          "javascript:alert(1)", "https://exa mple.net/x", "", "/relative"}) {
        EXPECT_EQ(httpsURL(QString::fromUtf8(text)), std::nullopt) << text;
    }
}

// The JSON key "url" becomes productURL. Null optional fields decode as std::nullopt, and a build
// of 1e3 is accepted as the integer 1000. decode does not check the form of downloadUrl here,
// since "x" passes.
TEST(UpdateFeed, DecodesTheFiveKeysAndIgnoresOthers)
{
    const auto feed = UpdateFeed::decode(R"({"version":"2.1.0","build":42,"url":"https://pallowmere.org",
        "downloadUrl":"https://pallowmere.org/get","notes_en":"Faster checks.","extra":[1,2]})");
    ASSERT_TRUE(feed);
    EXPECT_EQ(*feed,
              (UpdateFeed{QStringLiteral("2.1.0"), 42, QStringLiteral("https://pallowmere.org"),
                          QStringLiteral("https://pallowmere.org/get"), QStringLiteral("Faster checks.")}));

    const auto minimal = UpdateFeed::decode(
        R"({"version":"2.1.0","build":null,"url":null,"downloadUrl":"x","notes_en":null})");
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->build, std::nullopt);
    EXPECT_EQ(minimal->productURL, std::nullopt);
    EXPECT_EQ(minimal->notesEn, std::nullopt);
    EXPECT_EQ(UpdateFeed::decode(R"({"version":"2.1.0","downloadUrl":"x","build":1e3})")->build, 1000);
}

// Each body must yield std::nullopt and a non-empty error. build must be a whole number in range,
// version and downloadUrl must be present strings, url and notes_en must be strings when present,
// and the top level must be an object; truncated and empty input are refused too.
TEST(UpdateFeed, RefusesMalformedDocuments)
{
    for (const char* body : {
             R"({"version":"2.1.0","downloadUrl":"x","build":"12"})",
             R"({"version":"2.1.0","downloadUrl":"x","build":12.5})",
             R"({"version":"2.1.0","downloadUrl":"x","build":1e30})",
             R"({"version":2,"downloadUrl":"x"})",
             R"({"version":null,"downloadUrl":"x"})",
             R"({"downloadUrl":"x"})",
             R"({"version":"2.1.0"})",
             R"({"version":"2.1.0","downloadUrl":"x","url":7})",
             R"({"version":"2.1.0","downloadUrl":"x","notes_en":["a"]})",
             R"([{"version":"2.1.0","downloadUrl":"x"}])",
             R"({"version":"2.1.0","downloadUrl":"x")",
             "",
         }) {
        QString error;
        EXPECT_EQ(UpdateFeed::decode(QByteArray(body), &error), std::nullopt) << body;
        EXPECT_FALSE(error.isEmpty()) << body;
    }
}

// Leading line breaks, including U+2028, are skipped and the first line is trimmed. If that line
// is blank or equals the version, there is no summary.
TEST(UpdateFeed, ReleaseNoteSummaryIsTheFirstLine)
{
    const QString version = QStringLiteral("2.1.0");
    const auto summary = [&](const std::optional<QString>& notes) {
        return releaseNoteSummary(notes, version);
    };
    EXPECT_EQ(summary(std::nullopt), std::nullopt);
    EXPECT_EQ(summary(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(summary(QStringLiteral("\n\r\n\u2028")), std::nullopt);
    EXPECT_EQ(summary(QStringLiteral("\r\n\n  Faster checks.  \r\nSecond line")),
              QStringLiteral("Faster checks."));
    EXPECT_EQ(summary(QStringLiteral("First\u2029Second")), QStringLiteral("First"));
    EXPECT_EQ(summary(QStringLiteral("   \nSecond line")), std::nullopt);
    EXPECT_EQ(summary(QStringLiteral(" 2.1.0 \nSecond line")), std::nullopt);
    // Canonically equivalent texts are equal: "é" precomposed and decomposed.
    EXPECT_EQ(releaseNoteSummary(QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301")), std::nullopt);
}

TEST(UpdateFeed, ReleaseNoteSummaryCutsAtUnicodeScalars)
{
    // Exactly 160 characters come back unchanged; a 161st triggers a cut to 160 followed by the
    // ellipsis U+2026.
    const QString exact(160, QLatin1Char('a'));
    EXPECT_EQ(releaseNoteSummary(exact, QStringLiteral("2.1.0")), exact);
    EXPECT_EQ(releaseNoteSummary(exact + QLatin1Char('b'), QStringLiteral("2.1.0")), exact + QChar(0x2026));

    // 161 characters outside the BMP: 322 UTF-16 units, cut after 160 scalars without splitting a pair.
    QString wide;
    for (int i = 0; i < 161; ++i) {
        wide += QString::fromUcs4(U"\U0001F600", 1);
    }
    const auto cut = releaseNoteSummary(wide, QStringLiteral("2.1.0"));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->toStdU32String().size(), 161u);
    // 160 surrogate pairs take 320 UTF-16 units, so the cut ends on a pair boundary.
    EXPECT_EQ(*cut, wide.left(320) + QChar(0x2026));
}

} // namespace
} // namespace pallowmere
