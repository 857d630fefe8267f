/*
 * Turns time points into text that does not depend on the user's locale settings. Each call builds
 * an ICU SimpleDateFormat for the pattern in en_US_POSIX and gives it a Gregorian calendar in the
 * process's default time zone. The time is passed to it as milliseconds since the epoch. If ICU
 * rejects the pattern or the calendar, format returns an empty string, and receiptDateString then
 * reads only " (" followed by the zone identifier and ")".
 */
#include "receipts/ReceiptDateFormat.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace pallowmere::ReceiptDateFormat {

std::string format(std::chrono::system_clock::time_point time, std::string_view pattern)
{
    const icu::Locale posix("en_US_POSIX");
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
        posix, status);
    if (U_FAILURE(status)) {
        return {};
    }
    // The formatter adopts the calendar, which carries the current time zone.
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createDefault(), posix, status);
    if (U_FAILURE(status)) {
        return {};
    }
    formatter.adoptCalendar(calendar.release());
    // duration_cast truncates to whole milliseconds, the unit UDate counts in, so sub-millisecond
    // precision is dropped before formatting.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    icu::UnicodeString text;
    formatter.format(static_cast<UDate>(milliseconds), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string currentTimeZoneID()
{
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string result;
    id.toUTF8String(result);
    return result;
}

std::string receiptDateString(std::chrono::system_clock::time_point time)
{
    // The zone is read again here rather than taken from the formatter, so a default zone changed
    // between the two calls would show differently in the two parts.
    return format(time, "yyyy-MM-dd HH:mm zzz") + " (" + currentTimeZoneID() + ")";
}

} // namespace pallowmere::ReceiptDateFormat
