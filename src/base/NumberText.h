#pragma once

#include <cstdint>
#include <string>

namespace pallowmere {

// Numbers in texts never depend on the user's locale: plain decimal integers without grouping, and
// decimals with a fixed number of digits after a full stop, rounded like "%.1f".
namespace NumberText {

std::string integer(std::int64_t value);
// Like "%.*f" with that many decimals (0 or more) in the C locale.
std::string fixed(double value, int decimals);
// The one-decimal form that sizes and lengths take in user texts.
std::string oneDecimal(double value);
// A file size in decimal units: "%.0f KB" below 1,000,000 bytes, "%.1f MB" from there on.
std::string byteSize(std::int64_t bytes);

} // namespace NumberText

} // namespace pallowmere
