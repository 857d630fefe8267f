#pragma once

#include <QString>

#include <filesystem>
#include <string>

namespace pallowmere {

// The window's side of ShownText (base/ShownText.h): every text from outside passes one of these on its
// way into a label, tooltip, title, accessible name, message or model role.
QString shownLine(const QString& outside);
QString shownLine(const std::string& outside);
// A path in the file system's own encoding, as one line.
QString shownPath(const std::filesystem::path& path);
// Evidence, with explicit direction controls named rather than drawn.
QString shownEvidence(const QString& outside);

} // namespace pallowmere
