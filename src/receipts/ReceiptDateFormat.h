#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace pallowmere {

// Dates on receipts and in receipt file names read the same whatever the user's locale: they are
// formatted with the fixed POSIX locale, the Gregorian calendar and the current time zone.
namespace ReceiptDateFormat {

// Formats the time with an ICU date pattern such as "yyyyMMdd-HHmm".
std::string format(std::chrono::system_clock::time_point time, std::string_view pattern);

// The current time zone's identifier, for example "Europe/Berlin".
std::string currentTimeZoneID();

// "yyyy-MM-dd HH:mm zzz" followed by " (", the current time zone's identifier and ")".
std::string receiptDateString(std::chrono::system_clock::time_point time);

} // namespace ReceiptDateFormat

} // namespace pallowmere
