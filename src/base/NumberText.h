#pragma once

#include <cstdint>
#include <string>

namespace pallowmere {

// Numbers in texts never depend on the user's locale: plain decimal integers without grouping, and
// decimals with exactly one digit after a full stop, rounded like "%.1f".
namespace NumberText {

std::string integer(std::int64_t value);
std::string oneDecimal(double value);

} // namespace NumberText

} // namespace pallowmere
