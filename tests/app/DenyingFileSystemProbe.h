#pragma once

#include "app/FileSystemProbe.h"

#include <filesystem>
#include <set>
#include <utility>

namespace pallowmere {

// The real file system, except that the folders named here cannot be opened: tests run as root, where
// permissions deny nothing.
class DenyingFileSystemProbe final : public FileSystemProbe
{
public:
    explicit DenyingFileSystemProbe(std::set<std::filesystem::path> denied)
        : denied_(std::move(denied))
    {}

    bool isFolder(const std::filesystem::path& path) const override { return local_.isFolder(path); }
    bool isRegularFile(const std::filesystem::path& path) const override
    {
        return local_.isRegularFile(path);
    }
    std::optional<std::vector<Entry>> entries(const std::filesystem::path& folder) const override
    {
        if (denied_.contains(folder)) {
            return std::nullopt;
        }
        return local_.entries(folder);
    }

private:
    LocalFileSystemProbe local_;
    std::set<std::filesystem::path> denied_;
};

} // namespace pallowmere
