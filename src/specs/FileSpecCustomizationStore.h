#pragma once

#include "specs/SpecCustomizationStore.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace pallowmere {

// The saved-spec file: a JSON object {"schemaVersion": 1, "specs": [documents...]} with sorted keys,
// indented, each document compact on a line of its own, rewritten whole and atomically on every save.
// Indenting the documents themselves would let a deeply nested one outgrow maxFileBytes.
//
// A file that exists but cannot be read is never overwritten: the first save after such a load moves
// it aside (next to it, as "spec-overrides.json.unreadable-<UTC time>") before the new file takes its place.
class FileSpecCustomizationStore final : public SpecCustomizationStore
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
    explicit FileSpecCustomizationStore(std::filesystem::path filePath);

    static std::filesystem::path defaultFilePath();

    const std::filesystem::path& filePath() const { return filePath_; }

    // Also deletes the temporary files that saves killed before completing left beside the file.
    std::vector<JSONValue> load() override;
    // Refuses, and leaves the file as it is, when the file would be larger than maxFileBytes.
    void save(const std::vector<JSONValue>& documents) override;

private:
    void moveUnreadableFileAside();

    std::filesystem::path filePath_;
    // Set by a load that found the file unreadable; the next save moves the file there first.
    std::optional<std::filesystem::path> unreadableFileDestination_;
};

} // namespace pallowmere
