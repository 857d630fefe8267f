#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace pallowmere {

// The eleven rules every spec holds, in their fixed order. The text of each value is its name.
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

enum class SpecErrorCode
{
    importFieldInvalid,       // "IMPORT_FIELD_INVALID"
    importPolicyUnsupported,  // "IMPORT_POLICY_UNSUPPORTED"
    importTooLarge,           // "IMPORT_TOO_LARGE"
    importTooDeep,            // "IMPORT_TOO_DEEP"
    schemaVersionUnsupported, // "SCHEMA_VERSION_UNSUPPORTED"
};

// The text of each value as spec documents (and error reports) hold it.
std::string_view rawValue(RuleID value);
std::string_view rawValue(Severity value);
std::string_view rawValue(RuleOrigin value);
std::string_view rawValue(SourceVerification value);
std::string_view rawValue(PageOrientation value);
std::string_view rawValue(EncryptionPolicy value);
std::string_view rawValue(PdfaMode value);
std::string_view rawValue(AllowedChars value);
std::string_view rawValue(SpecErrorCode value);

// The value whose text is exactly `text` (whole text, letter case included), or none. Defined for
// Severity, RuleOrigin, SourceVerification, PageOrientation, EncryptionPolicy, PdfaMode and AllowedChars.
template <typename Enum>
std::optional<Enum> fromRawValue(std::string_view text);

template <>
std::optional<Severity> fromRawValue<Severity>(std::string_view text);
template <>
std::optional<RuleOrigin> fromRawValue<RuleOrigin>(std::string_view text);
template <>
std::optional<SourceVerification> fromRawValue<SourceVerification>(std::string_view text);
template <>
std::optional<PageOrientation> fromRawValue<PageOrientation>(std::string_view text);
template <>
std::optional<EncryptionPolicy> fromRawValue<EncryptionPolicy>(std::string_view text);
template <>
std::optional<PdfaMode> fromRawValue<PdfaMode>(std::string_view text);
template <>
std::optional<AllowedChars> fromRawValue<AllowedChars>(std::string_view text);

// Every value of an enumeration in declaration order, e.g. allCases<RuleID>().
template <typename Enum>
constexpr std::span<const Enum> allCases();

namespace detail {
inline constexpr std::array<RuleID, 11> allRuleIDs{
    RuleID::fileSize, RuleID::averagePageSize, RuleID::pageGeometry, RuleID::encryption, RuleID::textLayer,
    RuleID::pdfa,     RuleID::fonts,           RuleID::annotations,  RuleID::metadata,   RuleID::fileName,
    RuleID::pages,
};
inline constexpr std::array<Severity, 3> allSeverities{Severity::blocking, Severity::advisory,
                                                       Severity::info};
inline constexpr std::array<RuleOrigin, 3> allRuleOrigins{RuleOrigin::court, RuleOrigin::baseline,
                                                          RuleOrigin::user};
inline constexpr std::array<SourceVerification, 3> allSourceVerifications{
    SourceVerification::officialDocument, SourceVerification::operatorReview, SourceVerification::none};
inline constexpr std::array<PageOrientation, 3> allPageOrientations{
    PageOrientation::portrait, PageOrientation::landscape, PageOrientation::any};
inline constexpr std::array<EncryptionPolicy, 1> allEncryptionPolicies{EncryptionPolicy::reject};
inline constexpr std::array<PdfaMode, 2> allPdfaModes{PdfaMode::off, PdfaMode::declared};
inline constexpr std::array<AllowedChars, 3> allAllowedChars{AllowedChars::ascii, AllowedChars::latin1,
                                                             AllowedChars::unicode};
inline constexpr std::array<SpecErrorCode, 5> allSpecErrorCodes{
    SpecErrorCode::importFieldInvalid, SpecErrorCode::importPolicyUnsupported, SpecErrorCode::importTooLarge,
    SpecErrorCode::importTooDeep, SpecErrorCode::schemaVersionUnsupported};
} // namespace detail

template <>
constexpr std::span<const RuleID> allCases<RuleID>()
{
    return detail::allRuleIDs;
}
template <>
constexpr std::span<const Severity> allCases<Severity>()
{
    return detail::allSeverities;
}
template <>
constexpr std::span<const RuleOrigin> allCases<RuleOrigin>()
{
    return detail::allRuleOrigins;
}
template <>
constexpr std::span<const SourceVerification> allCases<SourceVerification>()
{
    return detail::allSourceVerifications;
}
template <>
constexpr std::span<const PageOrientation> allCases<PageOrientation>()
{
    return detail::allPageOrientations;
}
template <>
constexpr std::span<const EncryptionPolicy> allCases<EncryptionPolicy>()
{
    return detail::allEncryptionPolicies;
}
template <>
constexpr std::span<const PdfaMode> allCases<PdfaMode>()
{
    return detail::allPdfaModes;
}
template <>
constexpr std::span<const AllowedChars> allCases<AllowedChars>()
{
    return detail::allAllowedChars;
}
template <>
constexpr std::span<const SpecErrorCode> allCases<SpecErrorCode>()
{
    return detail::allSpecErrorCodes;
}

// "R01" for fileSize through "R11" for pages.
std::string_view shortCode(RuleID rule);

// False only for averagePageSize and pdfa: their rows are read and kept, but never evaluated.
bool isSupportedInThisVersion(RuleID rule);

} // namespace pallowmere
