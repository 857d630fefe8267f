#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace pallowmere {

// A release version as major, minor and patch.
using VersionComponents = std::array<std::int64_t, 3>;

// Exactly three "."-separated parts, each an optional sign and ASCII digits within the signed 64-bit
// range and not negative ("-0" is 0). Anything else gives none.
std::optional<VersionComponents> versionComponents(const QString& text);

// Part by part from major to patch; equal versions are not older.
bool isVersionOlder(const VersionComponents& version, const VersionComponents& other);

} // namespace pallowmere
