#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace pallowmere {

// Receipt numbers: "PM-", the local date as "yyyyMMdd", "-" and six lower-case hexadecimal digits
// drawn from the system random source. Nothing is remembered about numbers already issued.
namespace ReceiptNumber {

std::string make(std::chrono::system_clock::time_point generatedAt);

// The number for a given random part; only its low 24 bits are used.
std::string make(std::chrono::system_clock::time_point generatedAt, std::uint32_t randomPart);

} // namespace ReceiptNumber

} // namespace pallowmere
