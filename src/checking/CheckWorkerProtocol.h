#pragma once

#include "checking/CheckResults.h"
#include "specs/Spec.h"

#include <cstddef>
#include <cstdint>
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
// A result is far smaller: a real document's answer takes a few kilobytes, and the longest honest one,
// a page list of a file whose every page is blank, about 84 bytes a page (25 MB for 300,000 pages).
inline constexpr std::size_t maxResultBytes = 64 * 1024 * 1024;
// Any one text of a result: file names, metadata values, font names and reasons.
inline constexpr std::size_t maxResultTextBytes = 1024 * 1024;
// The length of the frame header that precedes every message.
inline constexpr std::size_t frameHeaderBytes = sizeof(std::uint64_t);
std::string framed(std::string_view message);
// Removes the first whole message from the front of buffer and gives it; none while it is incomplete.
// Throws std::length_error for a length above limit, as soon as the length has arrived.
std::optional<std::string> takeMessage(std::string& buffer, std::size_t limit = maxMessageBytes);

// The worker's exit status when memory ran out under its limit, so that its file can say so.
inline constexpr int outOfMemoryExitStatus = 3;

// Why a decoded result is not one that checking the file against the spec can give, or none when it
// is: it answers for another file, lacks an outcome of a rule, holds one too many or out of order,
// holds more evidence or a longer text than such a check makes, or states a verdict that its outcomes
// do not give.
std::optional<std::string> implausibility(const FileCheckResult& result, const std::filesystem::path& path,
                                          const Spec& spec);

} // namespace pallowmere::CheckWorkerProtocol
