#pragma once

#include "checking/CheckResults.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallowmere::CheckWorkerProtocol {

// What the engine asks a worker process: one file, checked against the spec read from its document
// text, so the worker reads exactly the spec the user chose.
struct CheckRequest
{
    std::filesystem::path path;
    std::string specDocument;
    int pageReaders = 1; // how many of the file's pages the worker may read at once, at least 1

    bool operator==(const CheckRequest&) const = default;
};

// Messages are a small binary form, not JSON: paths and the texts taken from them are bytes that need
// not be UTF-8, and a result must come back exactly as the check made it.
std::string encode(const CheckRequest& request);
std::string encode(const FileCheckResult& result);
// None for bytes that are not one whole message of that kind.
std::optional<CheckRequest> decodeRequest(std::string_view bytes);
std::optional<FileCheckResult> decodeResult(std::string_view bytes);

// A worker's first message: the files it may read, which its sandbox is set up for.
std::string encodeReadableFiles(const std::vector<std::filesystem::path>& files);
std::optional<std::vector<std::filesystem::path>> decodeReadableFiles(std::string_view bytes);

// On the wire each message is preceded by its length; a longer one is refused as a broken peer.
inline constexpr std::size_t maxMessageBytes = 256 * 1024 * 1024;
std::string framed(std::string_view message);
// Removes the first whole message from the front of buffer and gives it; none while it is incomplete.
// Throws std::length_error for a length above maxMessageBytes.
std::optional<std::string> takeMessage(std::string& buffer);

} // namespace pallowmere::CheckWorkerProtocol
