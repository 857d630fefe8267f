#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace pallowmere {

// What file gathering asks of the file system. Tests run as root, where permissions deny nothing,
// so a fake stands in to refuse folders.
class FileSystemProbe
{
public:
    enum class Kind
    {
        regularFile,
        folder,
        other,       // symbolic links, devices, sockets, pipes, and entries whose kind cannot be read
        unreachable, // its path is longer than the system opens, so nothing in it can be read
    };

    struct Entry
    {
        std::filesystem::path path;
        Kind kind = Kind::other; // of the entry itself: a symbolic link is not followed

        bool operator==(const Entry&) const = default;
    };

    virtual ~FileSystemProbe() = default;

    // Whether the path names a folder, following symbolic links (a dropped link to a folder is scanned).
    virtual bool isFolder(const std::filesystem::path& path) const = 0;
    // Whether the path itself is a regular file; a symbolic link is not, and neither is a path that
    // cannot be read.
    virtual bool isRegularFile(const std::filesystem::path& path) const = 0;
    // The folder's entries, or none when the folder cannot be opened or read to its end.
    virtual std::optional<std::vector<Entry>> entries(const std::filesystem::path& folder) const = 0;
};

class LocalFileSystemProbe final : public FileSystemProbe
{
public:
    bool isFolder(const std::filesystem::path& path) const override;
    bool isRegularFile(const std::filesystem::path& path) const override;
    std::optional<std::vector<Entry>> entries(const std::filesystem::path& folder) const override;
};

} // namespace pallowmere
