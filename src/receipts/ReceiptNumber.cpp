#include "receipts/ReceiptNumber.h"

#include "receipts/ReceiptDateFormat.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <random>

namespace pallowmere::ReceiptNumber {

namespace {

constexpr std::uint32_t randomPartMask = 0xFFFFFF;

// 32 uniform bits from the kernel's random source. std::random_device is not used: on x86
// libstdc++ takes it from the processor's RDRAND/RDSEED instructions instead of the kernel.
std::uint32_t systemRandomBits()
{
    std::uint32_t value = 0;
    ssize_t result = 0;
    do {
        result = ::getrandom(&value, sizeof value, 0);
    } while (result < 0 && errno == EINTR);
    if (result == static_cast<ssize_t>(sizeof value)) {
        return value;
    }
    // A kernel without getrandom (before 3.17): the device file, still the kernel's source.
    std::random_device device("/dev/urandom");
    return static_cast<std::uint32_t>(device());
}

} // namespace

std::string make(std::chrono::system_clock::time_point generatedAt)
{
    // 32 uniform bits masked to 24 stay uniform: no draw needs rejecting.
    return make(generatedAt, systemRandomBits() & randomPartMask);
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
