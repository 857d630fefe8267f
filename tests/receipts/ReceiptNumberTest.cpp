/*
 * Checks receipt numbers, default export file names and the receipt date string against a fixed
 * instant. Numbers are PM-, the local date, a dash and six lower-case hex digits from a given or
 * random value. The fixture sets Los Angeles before each test, and one test switches to Berlin
 * midway to show that both formatting and numbering follow the current default zone.
 */
#include "receipts/ReceiptNumber.h"

#include "ReceiptFixtures.h"
#include "receipts/ReceiptDateFormat.h"
#include "receipts/ReceiptExporter.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace pallowmere {
namespace {

using namespace std::chrono_literals;

class ReceiptNumberTest : public ::testing::Test
{
protected:
    // Runs before every test and undoes any zone an earlier test left behind, since the ICU
    // default is global.
    void SetUp() override { testing::useTimeZone("America/Los_Angeles"); }
};

TEST_F(ReceiptNumberTest, NumberHasLocalDateAndSixLowerCaseHexDigits)
{
    // 09:05 UTC is 02:05 PDT on the 14th in Los Angeles.
    EXPECT_EQ(ReceiptNumber::make(testing::sampleTime(), 255), "PM-20250314-0000ff");
    EXPECT_EQ(ReceiptNumber::make(testing::sampleTime(), 0xABCDEF), "PM-20250314-abcdef");
    EXPECT_EQ(ReceiptNumber::make(testing::sampleTime(), 0), "PM-20250314-000000");
    // Only the low 24 bits count.
    EXPECT_EQ(ReceiptNumber::make(testing::sampleTime(), 0xFF123456), "PM-20250314-123456");
    // 05:00 UTC is the previous evening in Los Angeles.
    EXPECT_EQ(ReceiptNumber::make(testing::sampleTime() - 4h, 1), "PM-20250313-000001");
}

TEST_F(ReceiptNumberTest, RandomNumbersDiffer)
{
    // The date part is fixed because every draw uses the same instant; only the hex part varies.
    const std::regex pattern("PM-20250314-[0-9a-f]{6}");
    std::set<std::string> numbers;
    for (int index = 0; index < 20; ++index) {
        const auto number = ReceiptNumber::make(testing::sampleTime());
        // 18 characters: three for PM-, eight for the date, one dash and six hex digits.
        EXPECT_EQ(number.size(), 18U);
        EXPECT_TRUE(std::regex_match(number, pattern)) << number;
        numbers.insert(number);
    }
    // Twenty draws from 2^24 values collide with a chance of about one in 80,000.
    EXPECT_GE(numbers.size(), 19U);
}

TEST_F(ReceiptNumberTest, DefaultFileNameUsesLocalTimeWithoutSeconds)
{
    const auto name = ReceiptExporter::defaultFileName(testing::sampleTime());
    EXPECT_EQ(name, "pallowmere-receipt-20250314-0205.pdf");
    // 36 characters: 19 for the prefix up to the date, 8 for the date, a dash, 4 for hour and
    // minute, and 4 for the extension.
    EXPECT_EQ(name.size(), 36U);
    // Fifteen hours later is 17:05 on the same local day, so hours use a 24-hour clock.
    EXPECT_EQ(ReceiptExporter::defaultFileName(testing::sampleTime() + 15h),
              "pallowmere-receipt-20250314-1705.pdf");
}

TEST_F(ReceiptNumberTest, ReceiptDateNamesZoneAndIdentifier)
{
    EXPECT_EQ(ReceiptDateFormat::receiptDateString(testing::sampleTime()),
              "2025-03-14 02:05 PDT (America/Los_Angeles)");
    // Berlin is an hour ahead of UTC here and prints as GMT+1 rather than as an abbreviation.
    // Fifteen hours past sampleTime is after local midnight there, so the number below carries the
    // next day.
    testing::useTimeZone("Europe/Berlin");
    EXPECT_EQ(ReceiptDateFormat::receiptDateString(testing::sampleTime()),
              "2025-03-14 10:05 GMT+1 (Europe/Berlin)");
    EXPECT_EQ(ReceiptNumber::make(testing::sampleTime() + 15h, 7), "PM-20250315-000007");
}

} // namespace
} // namespace pallowmere
