#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace pallowmere {

// The failure of reading or writing the saved-spec file. what() is the user-facing text.
class SpecCustomizationStoreError : public std::runtime_error
{
public:
    enum class Code
    {
        readFailed,
        writeFailed,
    };

    // "Saved spec overrides could not be read. " followed by the detail.
    static SpecCustomizationStoreError readFailed(std::string detail,
                                                  std::optional<std::string> unreadableFileDestination = {});
    // "Spec changes could not be saved. " followed by the detail.
    static SpecCustomizationStoreError writeFailed(std::string detail);

    Code code() const noexcept { return code_; }
    const std::string& detail() const noexcept { return detail_; }

    // For a file that exists but could not be read: where it will be moved before anything is saved
    // over it, so that nothing in it is lost.
    const std::optional<std::string>& unreadableFileDestination() const { return unreadableFileDestination_; }

private:
    SpecCustomizationStoreError(Code code, std::string detail, std::optional<std::string> destination);

    Code code_;
    std::string detail_;
    std::optional<std::string> unreadableFileDestination_;
};

} // namespace pallowmere
