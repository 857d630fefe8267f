#pragma once

#include "specs/SpecCustomizationStoring.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace pallowmere {

// The saved-spec file: a JSON object {"schemaVersion": 1, "specs": [documents...]}, pretty-printed with
// sorted keys, rewritten whole and atomically on every save.
//
// A file that exists but cannot be read is never overwritten: the first save after such a load moves
// it aside (next to it, as "spec-overrides.json.unreadable-<UTC time>") before writing the new file.
class FileSpecCustomizationStore final : public SpecCustomizationStoring
{
public:
    static constexpr std::string_view fileName = "spec-overrides.json";
    static constexpr std::string_view folderName = "Pallowmere";
    // Far above any real catalogue; a larger file is refused rather than read into memory.
    static constexpr std::size_t maxFileBytes = 64 * 1024 * 1024;

    // The default file: $XDG_DATA_HOME/Pallowmere/spec-overrides.json (~/.local/share when unset), or
    // the temporary folder when there is no home. Touches nothing on disk.
    FileSpecCustomizationStore();
    // A store over the given file. Touches nothing on disk.
    explicit FileSpecCustomizationStore(std::filesystem::path fileURL);

    static std::filesystem::path defaultFileURL();

    const std::filesystem::path& fileURL() const { return fileURL_; }

    std::vector<JSONValue> load() override;
    void save(const std::vector<JSONValue>& documents) override;

private:
    void moveUnreadableFileAside();

    std::filesystem::path fileURL_;
    // Set by a load that found the file unreadable; the next save moves the file there first.
    std::optional<std::filesystem::path> unreadableFileDestination_;
};

} // namespace pallowmere
