/*
 * Turns check requests, file results and process reports into a flat binary form and back, and
 * frames each message with a length prefix for the sockets between engine and worker. Writer
 * appends fixed eight-byte integers, length-prefixed texts, enumerations as their position in
 * allCases, and optionals behind a presence flag. Reader consumes the same sequence; on any
 * shortfall or out-of-range value it sets a broken flag instead of throwing. Each decoder
 * therefore reads every field and rejects the message once at the end. Each encode and decode pair
 * must list its fields in the same order, since nothing on the wire names a field.
 */
#include "checking/CheckWorkerProtocol.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace pallowmere::CheckWorkerProtocol {

namespace {

class Writer
{
public:
    // Every integer takes exactly eight bytes, copied raw in the host's byte order, so both ends
    // must share that byte order.
    void integer(std::int64_t value) { append(&value, sizeof value); }

    void text(std::string_view value)
    {
        // A text is its byte count followed by the bytes unchanged, so zero bytes and non-UTF-8
        // paths survive: "ab" becomes eight bytes holding 2, then 'a' and 'b'.
        integer(static_cast<std::int64_t>(value.size()));
        bytes_.append(value);
    }

    template <typename Enum>
    void enumeration(Enum value)
    {
        // The wire carries the value's position in allCases, not its underlying number, so
        // reordering allCases changes the encoding on both ends; a value not listed throws
        // std::invalid_argument.
        const auto cases = allCases<Enum>();
        for (std::size_t index = 0; index < cases.size(); ++index) {
            if (cases[index] == value) {
                integer(static_cast<std::int64_t>(index));
                return;
            }
        }
        throw std::invalid_argument("value outside its enumeration");
    }

    // A presence flag, then the value when present.
    template <typename T, typename Write>
    void optional(const std::optional<T>& value, Write write)
    {
        integer(value ? 1 : 0);
        if (value) {
            write(*value);
        }
    }

    // Moves the bytes out, leaving the buffer in a valid but unspecified state, so each Writer
    // builds one message.
    std::string take() { return std::move(bytes_); }

private:
    void append(const void* data, std::size_t size) { bytes_.append(static_cast<const char*>(data), size); }

    std::string bytes_;
};

// Reads what Writer wrote; any shortfall or value out of range marks the whole message broken.
class Reader
{
public:
    explicit Reader(std::string_view bytes)
        : rest_(bytes)
    {}

    bool broken() const { return broken_; }
    bool atEnd() const { return rest_.empty(); }

    std::int64_t integer()
    {
        std::int64_t value = 0;
        // A short read gives 0 and marks the message broken; later reads go on with what is left,
        // and callers test broken() once at the end rather than after each field.
        if (rest_.size() < sizeof value) {
            broken_ = true;
            return 0;
        }
        std::memcpy(&value, rest_.data(), sizeof value);
        rest_.remove_prefix(sizeof value);
        return value;
    }

    int smallInteger()
    {
        const std::int64_t value = integer();
        // Such values travel as eight bytes, so anything outside int's range is rejected here
        // rather than truncated.
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
            broken_ = true;
            return 0;
        }
        return static_cast<int>(value);
    }

    std::string text()
    {
        const std::int64_t size = integer();
        // The declared size is compared with the bytes left before any string is built, so a
        // length larger than the remaining message never causes a large allocation.
        if (size < 0 || static_cast<std::uint64_t>(size) > rest_.size()) {
            broken_ = true;
            return {};
        }
        std::string value(rest_.substr(0, static_cast<std::size_t>(size)));
        rest_.remove_prefix(static_cast<std::size_t>(size));
        return value;
    }

    template <typename Enum>
    Enum enumeration()
    {
        const auto cases = allCases<Enum>();
        const std::int64_t index = integer();
        // A negative index, or one at or past the count of cases, breaks the message; the first
        // case is returned only so the caller has a value while the message is discarded.
        if (index < 0 || static_cast<std::uint64_t>(index) >= cases.size()) {
            broken_ = true;
            return cases[0];
        }
        return cases[static_cast<std::size_t>(index)];
    }

    template <typename Read>
    auto optional(Read read) -> std::optional<decltype(read())>
    {
        const std::int64_t present = integer();
        // Only 0 and 1 are valid flags; any other value breaks the message and reads as absent, so
        // no value after it is consumed.
        if (present != 0 && present != 1) {
            broken_ = true;
        }
        if (present != 1) {
            return std::nullopt;
        }
        return read();
    }

    // A count of items still to come, each at least one integer long.
    std::size_t count()
    {
        const std::int64_t value = integer();
        // Each item takes at least one eight-byte integer, so the count cannot exceed the bytes
        // left divided by eight: with 40 bytes left, at most 5 items are accepted. This bounds the
        // reading loops before they start.
        if (value < 0 || static_cast<std::uint64_t>(value) > rest_.size() / sizeof(std::int64_t)) {
            broken_ = true;
            return 0;
        }
        return static_cast<std::size_t>(value);
    }

private:
    std::string_view rest_;
    bool broken_ = false;
};

// The field order here must match readEvidence exactly.
void writeEvidence(Writer& out, const RuleEvidence& evidence)
{
    out.enumeration(evidence.kind);
    out.optional(evidence.page, [&](int page) { out.integer(page); });
    out.optional(evidence.field, [&](const std::string& field) { out.text(field); });
    out.text(evidence.detail);
    out.optional(evidence.fullDetail, [&](const std::string& text) { out.text(text); });
}

RuleEvidence readEvidence(Reader& in)
{
    RuleEvidence evidence;
    evidence.kind = in.enumeration<EvidenceKind>();
    // The page travels as a full integer and is read back as an int, so values outside int's range
    // break the message.
    evidence.page = in.optional([&] { return in.smallInteger(); });
    evidence.field = in.optional([&] { return in.text(); });
    evidence.detail = in.text();
    evidence.fullDetail = in.optional([&] { return in.text(); });
    return evidence;
}

void writeOutcome(Writer& out, const RuleOutcome& outcome)
{
    out.enumeration(outcome.rule);
    out.optional(outcome.severity, [&](Severity severity) { out.enumeration(severity); });
    out.enumeration(outcome.status);
    out.integer(static_cast<std::int64_t>(outcome.evidence.size()));
    for (const RuleEvidence& evidence : outcome.evidence) {
        writeEvidence(out, evidence);
    }
    out.optional(outcome.reason, [&](const std::string& reason) { out.text(reason); });
}

RuleOutcome readOutcome(Reader& in)
{
    RuleOutcome outcome;
    outcome.rule = in.enumeration<RuleID>();
    outcome.severity = in.optional([&] { return in.enumeration<Severity>(); });
    outcome.status = in.enumeration<RuleStatus>();
    // The loop stops as soon as the message breaks, so a bad count or item ends reading instead of
    // piling up empty items.
    for (std::size_t n = in.count(); n > 0 && !in.broken(); --n) {
        outcome.evidence.push_back(readEvidence(in));
    }
    outcome.reason = in.optional([&] { return in.text(); });
    return outcome;
}

} // namespace

std::string encode(const CheckRequest& request)
{
    Writer out;
    // The path goes as its native byte string, with no conversion to or from UTF-8.
    out.text(request.path.native());
    out.integer(request.pageReaders);
    return out.take();
}

std::string encode(const FileCheckResult& result)
{
    Writer out;
    out.text(result.path.native());
    out.text(result.fileName);
    out.optional(result.byteSize, [&](std::int64_t size) { out.integer(size); });
    out.optional(result.pageCount, [&](int count) { out.integer(count); });
    out.enumeration(result.conclusion);
    out.integer(static_cast<std::int64_t>(result.outcomes.size()));
    for (const RuleOutcome& outcome : result.outcomes) {
        writeOutcome(out, outcome);
    }
    out.optional(result.pageReadFailure, [&](const PageReadFailure& failure) {
        out.integer(failure.expectedPages);
        out.integer(failure.loadedPages);
    });
    return out.take();
}

std::optional<CheckRequest> decodeRequest(std::string_view bytes)
{
    Reader in(bytes);
    CheckRequest request;
    request.path = in.text();
    request.pageReaders = in.smallInteger();
    // Leftover bytes, a short message or fewer than one page reader each reject the request.
    if (in.broken() || !in.atEnd() || request.pageReaders < 1) {
        return std::nullopt;
    }
    return request;
}

std::optional<FileCheckResult> decodeResult(std::string_view bytes)
{
    Reader in(bytes);
    FileCheckResult result;
    result.path = in.text();
    result.fileName = in.text();
    result.byteSize = in.optional([&] { return in.integer(); });
    result.pageCount = in.optional([&] { return in.smallInteger(); });
    result.conclusion = in.enumeration<FileConclusion>();
    for (std::size_t n = in.count(); n > 0 && !in.broken(); --n) {
        result.outcomes.push_back(readOutcome(in));
    }
    // Expected pages are read before loaded pages, the order in which encode writes them.
    result.pageReadFailure = in.optional([&] {
        const int expected = in.smallInteger();
        return PageReadFailure{expected, in.smallInteger()};
    });
    // Leftover bytes after the last field reject the result just as a broken field does.
    if (in.broken() || !in.atEnd()) {
        return std::nullopt;
    }
    return result;
}

std::string encode(const CheckProcessReport& report)
{
    Writer out;
    // Started is sent as 0 and any other kind as 1.
    out.integer(report.kind == CheckProcessReport::Kind::started ? 0 : 1);
    out.integer(report.value);
    return out.take();
}

std::optional<CheckProcessReport> decodeReport(std::string_view bytes)
{
    Reader in(bytes);
    CheckProcessReport report;
    const std::int64_t kind = in.integer();
    // The kind is assigned before it is checked, but any value other than 0 or 1 discards the
    // whole report below.
    report.kind = kind == 0 ? CheckProcessReport::Kind::started : CheckProcessReport::Kind::ended;
    report.value = in.integer();
    if (in.broken() || !in.atEnd() || (kind != 0 && kind != 1)) {
        return std::nullopt;
    }
    return report;
}

std::string framed(std::string_view message)
{
    const std::uint64_t size = message.size();
    // The header is the length as eight raw bytes in host byte order, the form takeMessage reads
    // back.
    std::string bytes(reinterpret_cast<const char*>(&size), sizeof size);
    bytes.append(message);
    return bytes;
}

std::optional<std::string> takeMessage(std::string& buffer, std::size_t limit)
{
    std::uint64_t size = 0;
    static_assert(sizeof size == frameHeaderBytes);
    if (buffer.size() < sizeof size) {
        return std::nullopt;
    }
    std::memcpy(&size, buffer.data(), sizeof size);
    // The length is judged from the header alone, before the body arrives, so an oversized message
    // throws without ever being buffered whole.
    if (size > limit) {
        throw std::length_error("worker message too long");
    }
    // Nothing is removed until the whole body is present: a header saying 10 followed by 6 body
    // bytes gives none and leaves the buffer as it was. The subtraction cannot wrap, because the
    // buffer holds at least the header here.
    if (buffer.size() - sizeof size < size) {
        return std::nullopt;
    }
    std::string message = buffer.substr(sizeof size, static_cast<std::size_t>(size));
    // Only the first message is removed; the bytes of any following message stay at the front of
    // the buffer for the next call.
    buffer.erase(0, sizeof size + static_cast<std::size_t>(size));
    return message;
}

} // namespace pallowmere::CheckWorkerProtocol
