#pragma once

#include "specs/RuleParams.h"
#include "specs/RuleThresholdError.h"
#include "specs/SpecVocabulary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pallowmere {

// The editable form of one rule's thresholds: numbers and lists as the texts the user types, flags and
// choices as they are. It holds the fields of every rule; each rule uses only its own. Numbers are read
// and written without any locale.
struct RuleThresholdDraft
{
    // Either the value or the reason the draft does not give it.
    template <typename T>
    using Result = std::variant<T, RuleThresholdError>;

    std::string maxBytesMB;        // fileSize: megabytes of 1,000,000 bytes; empty for no limit
    std::string tolerancePt = "0"; // pageGeometry
    PageOrientation orientation = PageOrientation::any;
    bool encryptionRequirePrint = false;
    bool encryptionRequireCopy = false;
    std::string minCharsPerPage = "0"; // textLayer
    bool allowBlankPages = true;
    bool requireEmbedded = true;   // fonts
    bool allowAnnotations = false; // annotations
    bool allowFormFields = true;
    std::string requireFields; // metadata: names separated by commas
    std::string forbidFields;
    std::string maxLength = "120"; // fileName
    bool forbidSpaces = false;
    AllowedChars allowedChars = AllowedChars::unicode;
    std::string minPages; // pages: empty for no bound
    std::string maxPages;

    RuleThresholdDraft() = default;
    // The draft showing the thresholds of the rule these parameters belong to; every other field keeps
    // its start value. A size limit is shown with every digit it needs, so saving it unchanged keeps the
    // same byte count.
    explicit RuleThresholdDraft(const RuleParams& params);

    // The rule's new parameters read from its own fields, or the first problem. `current` must be the
    // rule's present parameters (page sizes are taken from it).
    Result<RuleParams> params(RuleID rule, const RuleParams& current) const;

    // Megabytes as a byte count, none for an empty (trimmed) text.
    static Result<std::optional<std::int64_t>> parseMegabytes(std::string_view text);
    // Comma-separated names, each trimmed; empty names are dropped, order and repetitions kept.
    static std::vector<std::string> parseFieldList(std::string_view text);
    // A page count of 0 or more, none for an empty (trimmed) text; the error carries the label.
    static Result<std::optional<std::int64_t>> parseOptionalPageCount(std::string_view text,
                                                                      std::string_view label);

    bool operator==(const RuleThresholdDraft&) const = default;
};

} // namespace pallowmere
