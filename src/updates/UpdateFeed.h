#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace pallowmere {

// The maker's update feed document: a JSON object with "version", "build", "url", "downloadUrl" and
// "notes_en". Other keys are ignored.
struct UpdateFeed
{
    QString version;
    std::optional<std::int64_t> build;
    std::optional<QString> productURL; // "url"
    QString downloadURL;               // "downloadUrl"
    std::optional<QString> notesEn;    // "notes_en"

    // None when the body is not a JSON object, a required key is missing or null, or a present key has
    // another JSON type; error then says why.
    static std::optional<UpdateFeed> decode(const QByteArray& body, QString* error = nullptr);

    bool operator==(const UpdateFeed&) const = default;
};

// The only addresses the application opens: text that parses as a URL with scheme https and a host.
std::optional<QUrl> httpsURL(const QString& text);

// The first non-empty line of the notes, trimmed, cut to 160 Unicode scalars and "…"; none when the
// notes are absent, blank, begin with a line of spaces, or only repeat the version.
std::optional<QString> releaseNoteSummary(const std::optional<QString>& notes, const QString& version);

} // namespace pallowmere
