#pragma once

#include "checking/CheckResults.h"
#include "specs/Spec.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pallowmere::CheckWorkerProtocol {

// A lane's worker is a parent that never reads a PDF: its first message is the spec's document text
// (framed as it is), read once so that every file is checked against exactly the spec the user chose.
// Then, one at a time, a request for one file, sent with the socket the file's answer is to come back
// on; the parent starts a process of its own for the file, which answers on that socket alone, and
// reports on its own socket when that process started and how it ended.
struct CheckRequest
{
    std::filesystem::path path;
    int pageReaders = 1; // how many of the file's pages the check may read at once, at least 1

    bool operator==(const CheckRequest&) const = default;
};

// What the parent reports about the process it started for a request.
struct CheckProcessReport
{
    enum class Kind
    {
        started, // value: its process ID; a pidfd of it comes with the message
        ended,   // value: its wait status
    };
    Kind kind = Kind::started;
    std::int64_t value = 0;

    bool operator==(const CheckProcessReport&) const = default;
};

// Messages are a small binary form, not JSON: paths and the texts taken from them are bytes that need
// not be UTF-8, and a result must come back exactly as the check made it.
std::string encode(const CheckRequest& request);
std::string encode(const FileCheckResult& result);
std::string encode(const CheckProcessReport& report);
// None for bytes that are not one whole message of that kind.
std::optional<CheckRequest> decodeRequest(std::string_view bytes);
std::optional<FileCheckResult> decodeResult(std::string_view bytes);
std::optional<CheckProcessReport> decodeReport(std::string_view bytes);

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

} // namespace pallowmere::CheckWorkerProtocol
