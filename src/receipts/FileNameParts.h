#pragma once

#include <string>

namespace pallowmere {

// A file name split into the name without its last extension and that extension.
struct FileNameParts
{
    std::string base;
    std::string extension; // without the dot; empty when the name has none

    bool operator==(const FileNameParts&) const = default;

    // A leading dot marks a hidden name, not an extension, and a trailing dot has no extension
    // after it: both leave the whole name as the base.
    static FileNameParts split(const std::string& fileName)
    {
        const auto dot = fileName.rfind('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == fileName.size()) {
            return {fileName, {}};
        }
        return {fileName.substr(0, dot), fileName.substr(dot + 1)};
    }
};

} // namespace pallowmere
