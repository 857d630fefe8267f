/*
 * Implements the probe over std::filesystem with the error_code overloads, so a missing or
 * unreadable path comes back as false or as no listing rather than as an exception.
 */
#include "app/FileSystemProbe.h"

#include <system_error>

namespace pallowmere {

namespace {

// A symbolic link, device, socket, pipe or any status type other than regular or directory falls
// to other.
FileSystemProbe::Kind kindOf(const std::filesystem::file_status& status)
{
    switch (status.type()) {
    case std::filesystem::file_type::regular:
        return FileSystemProbe::Kind::regularFile;
    case std::filesystem::file_type::directory:
        return FileSystemProbe::Kind::folder;
    default:
        return FileSystemProbe::Kind::other;
    }
}

} // namespace

bool LocalFileSystemProbe::isFolder(const std::filesystem::path& path) const
{
    std::error_code error;
    // Follows symbolic links; when the status cannot be read the answer is false.
    return std::filesystem::is_directory(path, error);
}

bool LocalFileSystemProbe::isRegularFile(const std::filesystem::path& path) const
{
    std::error_code error;
    // symlink_status keeps a link from counting as a regular file; on error its type is not
    // regular, so the answer is false.
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
}

std::optional<std::vector<FileSystemProbe::Entry>>
LocalFileSystemProbe::entries(const std::filesystem::path& folder) const
{
    std::error_code error;
    std::filesystem::directory_iterator iterator(folder, error);
    if (error) {
        return std::nullopt;
    }
    std::vector<Entry> result;
    for (const std::filesystem::directory_iterator end; iterator != end;) {
        // The kind usually comes with the listing itself; an entry whose kind cannot be read is
        // passed over like any other non-regular entry.
        std::error_code statusError;
        const auto status = iterator->symlink_status(statusError);
        Kind kind = statusError ? Kind::other : kindOf(status);
        // A name too long to open marks the entry unreachable rather than other, so it can be told
        // apart from an ordinary non-regular entry.
        if (statusError == std::errc::filename_too_long) {
            kind = Kind::unreachable;
        }
        result.push_back(Entry{iterator->path(), kind});
        // A failure to advance discards what was gathered, so a partly read folder gives none
        // rather than a short list.
        iterator.increment(error);
        if (error) {
            return std::nullopt;
        }
    }
    return result;
}

} // namespace pallowmere
