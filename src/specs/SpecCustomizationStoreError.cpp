/*
 * Builds SpecCustomizationStoreError values. what() is a fixed sentence for the failed direction
 * followed by the caller's detail, and the detail and optional destination are also kept
 * separately. The two named factories choose the code, and only readFailed can carry a
 * destination.
 */
#include "specs/SpecCustomizationStoreError.h"

#include <utility>

namespace pallowmere {
namespace {

constexpr std::string_view readFailedPrefix = "Saved spec overrides could not be read. ";
constexpr std::string_view writeFailedPrefix = "Spec changes could not be saved. ";

std::string describe(SpecCustomizationStoreError::Code code, const std::string& detail)
{
    // Any code other than readFailed gets the write prefix. Example: writeFailed with detail "disk
    // full" gives "Spec changes could not be saved. disk full".
    std::string text(code == SpecCustomizationStoreError::Code::readFailed ? readFailedPrefix
                                                                           : writeFailedPrefix);
    text += detail;
    return text;
}

} // namespace

// The base class is initialized first, so describe reads detail before it is moved into detail_
// and what() gets the whole text.
SpecCustomizationStoreError::SpecCustomizationStoreError(Code code, std::string detail,
                                                         std::optional<std::string> destination)
    : std::runtime_error(describe(code, detail))
    , code_(code)
    , detail_(std::move(detail))
    , unreadableFileDestination_(std::move(destination))
{}

SpecCustomizationStoreError SpecCustomizationStoreError::readFailed(std::string detail,
                                                                    std::optional<std::string> destination)
{
    return SpecCustomizationStoreError(Code::readFailed, std::move(detail), std::move(destination));
}

SpecCustomizationStoreError SpecCustomizationStoreError::writeFailed(std::string detail)
{
    return SpecCustomizationStoreError(Code::writeFailed, std::move(detail), std::nullopt);
}

} // namespace pallowmere
