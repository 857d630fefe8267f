#include "receipts/ReceiptNumber.h"

#include "receipts/ReceiptDateFormat.h"

#include <array>
#include <random>

namespace pallowmere::ReceiptNumber {

namespace {

constexpr std::uint32_t randomPartMask = 0xFFFFFF;

} // namespace

std::string make(std::chrono::system_clock::time_point generatedAt)
{
    // random_device reads the kernel's random source; its 32 uniform bits masked to 24 stay uniform.
    std::random_device source;
    return make(generatedAt, static_cast<std::uint32_t>(source()) & randomPartMask);
}

std::string make(std::chrono::system_clock::time_point generatedAt, std::uint32_t randomPart)
{
    static constexpr std::array<char, 16> digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                                 '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string hex(6, '0');
    std::uint32_t value = randomPart & randomPartMask;
    for (auto position = hex.rbegin(); position != hex.rend(); ++position) {
        *position = digits[value & 0xF];
        value >>= 4;
    }
    return "PM-" + ReceiptDateFormat::format(generatedAt, "yyyyMMdd") + "-" + hex;
}

} // namespace pallowmere::ReceiptNumber
