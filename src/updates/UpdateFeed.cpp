/*
 * Turns the maker's update feed JSON into an UpdateFeed, checks that a text is an https address
 * with a host, and takes a short summary from the release notes. decode parses the body, reads
 * each string key through readString, and only then checks that "version" and "downloadUrl" were
 * present and that "build" is a whole number. The first failure stops decoding, and setError
 * passes its reason to the caller when the caller asked for one. releaseNoteSummary works on
 * Unicode scalars so that a cut never splits a character, and isNewline decides where the first
 * line ends.
 */
#include "updates/UpdateFeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <string>

namespace pallowmere {
namespace {

// Counted in Unicode scalars, not UTF-16 units; the "…" comes on top, so a cut summary is 161
// scalars long.
constexpr std::size_t summaryLength = 160;

// error may be null, for callers that want no reason.
void setError(QString* error, const QString& text)
{
    if (error) {
        *error = text;
    }
}

// A present, non-null value must be a string.
bool readString(const QJsonObject& object, const QString& key, std::optional<QString>& out, QString* error)
{
    const QJsonValue value = object.value(key);
    // Absent and null both count as absent; out is reset so that no earlier value stays.
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isString()) {
        setError(error, QStringLiteral("\"%1\" is not a string").arg(key));
        return false;
    }
    out = value.toString();
    return true;
}

// Line feed, vertical tab, form feed, carriage return, next line, line separator and paragraph
// separator. A CR LF pair counts as two newlines, which does no harm because leading newlines are
// all skipped.
bool isNewline(char32_t scalar)
{
    switch (scalar) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<UpdateFeed> UpdateFeed::decode(const QByteArray& body, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        setError(error, QStringLiteral("the feed is not valid JSON: ") + parseError.errorString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        setError(error, QStringLiteral("the feed is not a JSON object"));
        return std::nullopt;
    }
    const QJsonObject object = document.object();

    UpdateFeed feed;
    std::optional<QString> version;
    std::optional<QString> downloadURL;
    // The chain stops at the first key that fails, and that key's message stays in error, so a bad
    // "version" is reported even when "url" is bad too.
    if (!readString(object, QStringLiteral("version"), version, error) ||
        !readString(object, QStringLiteral("url"), feed.productURL, error) ||
        !readString(object, QStringLiteral("downloadUrl"), downloadURL, error) ||
        !readString(object, QStringLiteral("notes_en"), feed.notesEn, error)) {
        return std::nullopt;
    }
    // readString accepts absent and null, so the required keys are checked here, and a null
    // "version" is reported as missing.
    if (!version) {
        setError(error, QStringLiteral("\"version\" is missing"));
        return std::nullopt;
    }
    if (!downloadURL) {
        setError(error, QStringLiteral("\"downloadUrl\" is missing"));
        return std::nullopt;
    }
    feed.version = *version;
    feed.downloadURL = *downloadURL;

    // "build" is optional; absent or null leaves feed.build empty.
    const QJsonValue build = object.value(QStringLiteral("build"));
    if (!build.isUndefined() && !build.isNull()) {
        // toInteger answers its default for a fraction or a number out of range, so two defaults
        // that disagree tell those apart from a real integer.
        const qint64 first = build.isDouble() ? build.toInteger(0) : 0;
        // A non-number such as a string gives 0 and 1 and fails as well. Example: 42 gives 42 and
        // 42 and is accepted; 4.5 gives 0 and 1 and is refused; 0 gives 0 and 0 and is accepted.
        const qint64 second = build.isDouble() ? build.toInteger(1) : 1;
        if (first != second) {
            setError(error, QStringLiteral("\"build\" is not an integer"));
            return std::nullopt;
        }
        // Once the check passes, first holds the exact integer.
        feed.build = first;
    }
    return feed;
}

std::optional<QUrl> httpsURL(const QString& text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    // The scheme is compared in lower case. The host test refuses text such as "https:path", which
    // has the scheme but no host.
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

// Only the first run of text after any leading newlines is used. If that line trims to nothing,
// the result is none, even when later lines have text.
std::optional<QString> releaseNoteSummary(const std::optional<QString>& notes, const QString& version)
{
    if (!notes) {
        return std::nullopt;
    }
    // Scalars, not UTF-16 units: the cut must never split a surrogate pair.
    const std::u32string scalars = notes->toStdU32String();
    std::size_t start = 0;
    while (start < scalars.size() && isNewline(scalars[start])) {
        ++start;
    }
    // The notes are empty or consist only of newlines.
    if (start == scalars.size()) {
        return std::nullopt;
    }
    std::size_t end = start;
    while (end < scalars.size() && !isNewline(scalars[end])) {
        ++end;
    }
    // trimmed also removes other whitespace, such as spaces and tabs, from both ends.
    const QString line = QString::fromStdU32String(scalars.substr(start, end - start)).trimmed();
    if (line.isEmpty()) {
        return std::nullopt;
    }
    // Both sides are put in NFC, so a version written with composed or decomposed accents still
    // matches. Example: notes "\n  1.2.0 \nFixes" with version "1.2.0" give none.
    if (line.normalized(QString::NormalizationForm_C) == version.normalized(QString::NormalizationForm_C)) {
        return std::nullopt;
    }
    // The line is counted again after trimming, so the 160-scalar limit applies to the trimmed
    // text.
    const std::u32string lineScalars = line.toStdU32String();
    if (lineScalars.size() <= summaryLength) {
        return line;
    }
    // Example: a 200-scalar line gives its first 160 scalars followed by "…".
    return QString::fromStdU32String(lineScalars.substr(0, summaryLength)) + QChar(0x2026);
}

} // namespace pallowmere
