#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace pallowmere {

// The eleven rules every spec holds, in their fixed order.
enum class RuleID
{
    fileSize,
    averagePageSize,
    pageGeometry,
    encryption,
    textLayer,
    pdfa,
    fonts,
    annotations,
    metadata,
    fileName,
    pages,
};

enum class Severity
{
    blocking,
    advisory,
    info,
};

enum class RuleOrigin
{
    court,
    baseline,
    user,
};

enum class SourceVerification
{
    officialDocument, // "official-document"
    operatorReview,   // "operator-review"
    none,
};

enum class PageOrientation
{
    portrait,
    landscape,
    any,
};

enum class EncryptionPolicy
{
    reject,
};

enum class PdfaMode
{
    off,
    declared,
};

enum class AllowedChars
{
    ascii,
    latin1,
    unicode,
};

// The kinds of fault a spec document can have; each gives its own alert text.
enum class SpecErrorCode
{
    importFieldInvalid,
    importPolicyUnsupported,
    importTooLarge,
    importTooDeep,
    schemaVersionUnsupported,
};

// The text of each value as spec documents hold it, one entry per value in declaration order.
template <typename Enum>
struct EnumTexts;

template <>
struct EnumTexts<RuleID>
{
    static constexpr std::array<std::pair<RuleID, std::string_view>, 11> table{{
        {RuleID::fileSize, "fileSize"},
        {RuleID::averagePageSize, "averagePageSize"},
        {RuleID::pageGeometry, "pageGeometry"},
        {RuleID::encryption, "encryption"},
        {RuleID::textLayer, "textLayer"},
        {RuleID::pdfa, "pdfa"},
        {RuleID::fonts, "fonts"},
        {RuleID::annotations, "annotations"},
        {RuleID::metadata, "metadata"},
        {RuleID::fileName, "fileName"},
        {RuleID::pages, "pages"},
    }};
};

template <>
struct EnumTexts<Severity>
{
    static constexpr std::array<std::pair<Severity, std::string_view>, 3> table{{
        {Severity::blocking, "blocking"},
        {Severity::advisory, "advisory"},
        {Severity::info, "info"},
    }};
};

template <>
struct EnumTexts<RuleOrigin>
{
    static constexpr std::array<std::pair<RuleOrigin, std::string_view>, 3> table{{
        {RuleOrigin::court, "court"},
        {RuleOrigin::baseline, "baseline"},
        {RuleOrigin::user, "user"},
    }};
};

template <>
struct EnumTexts<SourceVerification>
{
    static constexpr std::array<std::pair<SourceVerification, std::string_view>, 3> table{{
        {SourceVerification::officialDocument, "official-document"},
        {SourceVerification::operatorReview, "operator-review"},
        {SourceVerification::none, "none"},
    }};
};

template <>
struct EnumTexts<PageOrientation>
{
    static constexpr std::array<std::pair<PageOrientation, std::string_view>, 3> table{{
        {PageOrientation::portrait, "portrait"},
        {PageOrientation::landscape, "landscape"},
        {PageOrientation::any, "any"},
    }};
};

template <>
struct EnumTexts<EncryptionPolicy>
{
    static constexpr std::array<std::pair<EncryptionPolicy, std::string_view>, 1> table{{
        {EncryptionPolicy::reject, "reject"},
    }};
};

template <>
struct EnumTexts<PdfaMode>
{
    static constexpr std::array<std::pair<PdfaMode, std::string_view>, 2> table{{
        {PdfaMode::off, "off"},
        {PdfaMode::declared, "declared"},
    }};
};

template <>
struct EnumTexts<AllowedChars>
{
    static constexpr std::array<std::pair<AllowedChars, std::string_view>, 3> table{{
        {AllowedChars::ascii, "ascii"},
        {AllowedChars::latin1, "latin1"},
        {AllowedChars::unicode, "unicode"},
    }};
};

template <typename Enum>
concept EnumWithTexts = std::is_enum_v<Enum> && requires
{
    EnumTexts<Enum>::table;
};

template <EnumWithTexts Enum>
constexpr std::string_view textOf(Enum value)
{
    for (const auto& [candidate, text] : EnumTexts<Enum>::table) {
        if (candidate == value) {
            return text;
        }
    }
    return {};
}

// The value whose text is exactly `text` (whole text, letter case included), or none. Every text is
// ASCII, so no other spelling is equivalent.
template <EnumWithTexts Enum>
constexpr std::optional<Enum> valueOf(std::string_view text)
{
    for (const auto& [candidate, candidateText] : EnumTexts<Enum>::table) {
        if (candidateText == text) {
            return candidate;
        }
    }
    return std::nullopt;
}

namespace detail {
template <EnumWithTexts Enum>
inline constexpr auto casesOf = [] {
    std::array<Enum, EnumTexts<Enum>::table.size()> cases{};
    for (std::size_t index = 0; index < cases.size(); ++index) {
        cases[index] = EnumTexts<Enum>::table[index].first;
    }
    return cases;
}();
} // namespace detail

// Every value of an enumeration in declaration order, e.g. allCases<RuleID>().
template <typename Enum>
constexpr std::span<const Enum> allCases()
{
    return detail::casesOf<Enum>;
}

// "R01" for fileSize through "R11" for pages.
std::string_view shortCode(RuleID rule);

// False only for averagePageSize and pdfa: their rows are read and kept, but never evaluated.
bool isSupportedInThisVersion(RuleID rule);

} // namespace pallowmere
