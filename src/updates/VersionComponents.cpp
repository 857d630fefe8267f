/*
 * Parses "major.minor.patch" text into three non-negative 64-bit numbers and compares two such
 * triples. versionComponents splits on dots and keeps empty parts, so "1..2" reaches parsePart and
 * fails there. parsePart checks every character before it converts with from_chars. The comparison
 * is std::array's part-by-part order.
 */
#include "updates/VersionComponents.h"

#include <QStringList>

#include <charconv>
#include <limits>
#include <string>

namespace pallowmere {
namespace {

std::optional<std::int64_t> parsePart(const QString& piece)
{
    // The text becomes UTF-8, so any non-ASCII character fails the digit check that follows.
    const std::string text = piece.toStdString();
    std::size_t start = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        start = 1;
    }
    // An empty piece or a lone sign.
    if (start == text.size()) {
        return std::nullopt;
    }
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
    }
    std::uint64_t magnitude = 0;
    // A value too large for unsigned 64 bits sets an error here.
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), magnitude);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    // A negative part is refused whatever its size; only "-0" (and "-00"...) reads as a version part.
    if (negative) {
        return magnitude == 0 ? std::optional<std::int64_t>(0) : std::nullopt;
    }
    // Example: 9223372036854775808 fits in unsigned 64 bits but is one over the signed maximum, so
    // it is refused.
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(magnitude);
}

} // namespace

std::optional<VersionComponents> versionComponents(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (pieces.size() != 3) {
        return std::nullopt;
    }
    VersionComponents result{};
    for (std::size_t i = 0; i < result.size(); ++i) {
        const auto part = parsePart(pieces[static_cast<qsizetype>(i)]);
        if (!part) {
            return std::nullopt;
        }
        result[i] = *part;
    }
    return result;
}

bool isVersionOlder(const VersionComponents& version, const VersionComponents& other)
{
    // Numbers, not text: {1,9,0} is older than {1,10,0}, the reverse of scalarLess's order for the
    // same strings.
    return version < other;
}

} // namespace pallowmere
