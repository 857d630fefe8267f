#include "specs/SpecVocabulary.h"

#include <cstddef>

namespace pallowmere {
namespace {

// Texts in declaration order of their enumeration, so a value's text is texts[value].
constexpr std::array<std::string_view, 11> ruleIDTexts{
    "fileSize", "averagePageSize", "pageGeometry", "encryption", "textLayer", "pdfa",
    "fonts",    "annotations",     "metadata",     "fileName",   "pages",
};
constexpr std::array<std::string_view, 11> ruleShortCodes{
    "R01", "R02", "R03", "R04", "R05", "R06", "R07", "R08", "R09", "R10", "R11",
};
constexpr std::array<std::string_view, 3> severityTexts{"blocking", "advisory", "info"};
constexpr std::array<std::string_view, 3> ruleOriginTexts{"court", "baseline", "user"};
constexpr std::array<std::string_view, 3> sourceVerificationTexts{"official-document", "operator-review",
                                                                  "none"};
constexpr std::array<std::string_view, 3> pageOrientationTexts{"portrait", "landscape", "any"};
constexpr std::array<std::string_view, 1> encryptionPolicyTexts{"reject"};
constexpr std::array<std::string_view, 2> pdfaModeTexts{"off", "declared"};
constexpr std::array<std::string_view, 3> allowedCharsTexts{"ascii", "latin1", "unicode"};
constexpr std::array<std::string_view, 5> specErrorCodeTexts{
    "IMPORT_FIELD_INVALID", "IMPORT_POLICY_UNSUPPORTED",  "IMPORT_TOO_LARGE",
    "IMPORT_TOO_DEEP",      "SCHEMA_VERSION_UNSUPPORTED",
};

template <typename Enum, std::size_t N>
std::string_view textOf(Enum value, const std::array<std::string_view, N>& texts)
{
    return texts[static_cast<std::size_t>(value)];
}

// Exact byte comparison: every text of the vocabulary is ASCII, so no other spelling is equivalent.
template <typename Enum, std::size_t N>
std::optional<Enum> valueOf(std::string_view text, const std::array<std::string_view, N>& texts)
{
    for (std::size_t index = 0; index < N; ++index) {
        if (texts[index] == text) {
            return static_cast<Enum>(index);
        }
    }
    return std::nullopt;
}

} // namespace

std::string_view rawValue(RuleID value)
{
    return textOf(value, ruleIDTexts);
}
std::string_view rawValue(Severity value)
{
    return textOf(value, severityTexts);
}
std::string_view rawValue(RuleOrigin value)
{
    return textOf(value, ruleOriginTexts);
}
std::string_view rawValue(SourceVerification value)
{
    return textOf(value, sourceVerificationTexts);
}
std::string_view rawValue(PageOrientation value)
{
    return textOf(value, pageOrientationTexts);
}
std::string_view rawValue(EncryptionPolicy value)
{
    return textOf(value, encryptionPolicyTexts);
}
std::string_view rawValue(PdfaMode value)
{
    return textOf(value, pdfaModeTexts);
}
std::string_view rawValue(AllowedChars value)
{
    return textOf(value, allowedCharsTexts);
}
std::string_view rawValue(SpecErrorCode value)
{
    return textOf(value, specErrorCodeTexts);
}

template <>
std::optional<Severity> fromRawValue<Severity>(std::string_view text)
{
    return valueOf<Severity>(text, severityTexts);
}
template <>
std::optional<RuleOrigin> fromRawValue<RuleOrigin>(std::string_view text)
{
    return valueOf<RuleOrigin>(text, ruleOriginTexts);
}
template <>
std::optional<SourceVerification> fromRawValue<SourceVerification>(std::string_view text)
{
    return valueOf<SourceVerification>(text, sourceVerificationTexts);
}
template <>
std::optional<PageOrientation> fromRawValue<PageOrientation>(std::string_view text)
{
    return valueOf<PageOrientation>(text, pageOrientationTexts);
}
template <>
std::optional<EncryptionPolicy> fromRawValue<EncryptionPolicy>(std::string_view text)
{
    return valueOf<EncryptionPolicy>(text, encryptionPolicyTexts);
}
template <>
std::optional<PdfaMode> fromRawValue<PdfaMode>(std::string_view text)
{
    return valueOf<PdfaMode>(text, pdfaModeTexts);
}
template <>
std::optional<AllowedChars> fromRawValue<AllowedChars>(std::string_view text)
{
    return valueOf<AllowedChars>(text, allowedCharsTexts);
}

std::string_view shortCode(RuleID rule)
{
    return textOf(rule, ruleShortCodes);
}

bool isSupportedInThisVersion(RuleID rule)
{
    return rule != RuleID::averagePageSize && rule != RuleID::pdfa;
}

} // namespace pallowmere
