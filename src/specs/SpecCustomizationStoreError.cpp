#include "specs/SpecCustomizationStoreError.h"

#include <utility>

namespace pallowmere {
namespace {

constexpr std::string_view readFailedPrefix = "Saved spec overrides could not be read. ";
constexpr std::string_view writeFailedPrefix = "Spec changes could not be saved. ";

std::string describe(SpecCustomizationStoreError::Kind kind, const std::string& detail)
{
    std::string text(kind == SpecCustomizationStoreError::Kind::readFailed ? readFailedPrefix
                                                                           : writeFailedPrefix);
    text += detail;
    return text;
}

} // namespace

SpecCustomizationStoreError::SpecCustomizationStoreError(Kind kind, std::string detail,
                                                         std::optional<std::string> destination)
    : std::runtime_error(describe(kind, detail))
    , kind_(kind)
    , detail_(std::move(detail))
    , unreadableFileDestination_(std::move(destination))
{}

SpecCustomizationStoreError SpecCustomizationStoreError::readFailed(std::string detail,
                                                                    std::optional<std::string> destination)
{
    return SpecCustomizationStoreError(Kind::readFailed, std::move(detail), std::move(destination));
}

SpecCustomizationStoreError SpecCustomizationStoreError::writeFailed(std::string detail)
{
    return SpecCustomizationStoreError(Kind::writeFailed, std::move(detail), std::nullopt);
}

} // namespace pallowmere
