/*
 * Converts one rule's parameters into the editable texts and flags of a RuleThresholdDraft, and
 * back again. The constructor renders numbers without any locale: megabytes with exact digits,
 * points in shortest form, counts as integers and field lists joined by ", ". params() reads back
 * only the requested rule's fields and checks each one. It returns either new parameters or a
 * RuleThresholdError that names the entry at fault. Decimals are read with strtod_l in the C
 * locale and whole numbers with from_chars, so the process locale never changes a result.
 */
#include "specs/RuleThresholdDraft.h"

#include "base/NumberText.h"
#include "base/TextJoin.h"
#include "base/UnicodeText.h"

#include <locale.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace pallowmere {
namespace {

using Code = RuleThresholdError::Code;

// Decimal megabytes: one megabyte is 10^6 bytes, not 2^20.
constexpr std::int64_t bytesPerMegabyte = 1'000'000;
// 2^63: the first byte count a signed 64-bit integer cannot hold.
constexpr double byteCountLimit = 9223372036854775808.0;

const RuleThresholdError notEditable{Code::notEditable, "Threshold",
                                     "This rule's threshold cannot be edited in this version."};
const RuleThresholdError badMegabytes{
    Code::invalidNumber, "Max size",
    "Enter a number of megabytes greater than 0, or leave it empty for no limit."};
const RuleThresholdError badTolerance{Code::invalidNumber, "Tolerance",
                                      "Tolerance must be between 0 and 36 points."};
const RuleThresholdError badCharsPerPage{Code::invalidNumber, "Characters per page",
                                         "Enter 0 or a greater whole number."};
const RuleThresholdError badMaxLength{Code::invalidNumber, "Maximum length",
                                      "Enter a whole number greater than 0."};
const RuleThresholdError maxBelowMin{Code::maxBelowMin, "Maximum pages",
                                     "Maximum must be greater than or equal to the minimum."};
constexpr std::string_view badPageCount = "Enter 0 or a greater whole number, or leave it empty.";

// Entries lose spaces and tabs at their ends; one with a line break stays invalid.
constexpr auto fieldPadding = UnicodeText::WhiteSpace::spacesAndTab;

// A decimal number as strtod reads it in the POSIX locale, whatever the process locale is: no leading
// white space, and the whole text must be consumed.
std::optional<double> parseDecimal(std::string_view text)
{
    // strtod would itself skip leading white space, so that is refused here. Callers trim only
    // spaces and tabs, which leaves a leading line break invalid.
    if (text.empty() || std::string_view(" \t\n\v\f\r").find(text.front()) != std::string_view::npos) {
        return std::nullopt;
    }
    // The C-locale handle is created on the first call and reused afterwards; in that locale the
    // decimal point is always ".".
    static const locale_t posix = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // strtod_l needs a NUL-terminated string, which a string_view does not guarantee.
    std::string terminated(text);
    char* end = nullptr;
    double value = ::strtod_l(terminated.c_str(), &end, posix);
    // Any unread text fails the parse: "1.5x" stops at "x". Forms strtod accepts, such as "1e3",
    // "inf" or "nan", get through, and the callers' range checks decide on them.
    if (end != terminated.c_str() + terminated.size()) {
        return std::nullopt;
    }
    return value;
}

// An optional "+" or "-" and one or more digits 0-9, within the signed 64-bit range.
std::optional<std::int64_t> parseWholeNumber(std::string_view text)
{
    std::string_view digits = text;
    // The digits-only test runs on what follows one optional sign. So "+", "-", "1.0" and " 7" are
    // all refused before any conversion.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // from_chars accepts a leading "-" but not "+", so a plus is dropped first: "+12" is read as
    // "12".
    if (text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value beyond the int64 range makes from_chars report an error, so "9223372036854775808"
    // gives none.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The exact megabytes of a byte count, with no trailing zeros: 1234567 gives "1.234567", 40000 "0.04".
std::string megabytesText(std::int64_t bytes)
{
    // The negation is done in unsigned arithmetic so that the most negative int64, whose magnitude
    // 2^63 has no signed form, does not overflow.
    std::uint64_t magnitude =
        bytes < 0 ? 0 - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
    std::uint64_t whole = magnitude / bytesPerMegabyte;
    std::uint64_t fraction = magnitude % bytesPerMegabyte;
    // At most 2^63 / 10^6, so the whole megabytes always fit a signed integer.
    std::string text = (bytes < 0 ? "-" : "") + NumberText::integer(static_cast<std::int64_t>(whole));
    if (fraction != 0) {
        std::string digits(6, '0');
        // Writes the remainder as exactly six digits from the right and keeps leading zeros: 40000
        // bytes leaves fraction 40000, giving the digits "040000".
        for (std::size_t i = digits.size(); i-- > 0; fraction /= 10) {
            digits[i] = static_cast<char>('0' + fraction % 10);
        }
        // Trailing zeros are cut. Because the fraction is nonzero at least one digit stays, so
        // "040000" becomes "04" and the result is "0.04".
        digits.erase(digits.find_last_not_of('0') + 1);
        text += '.';
        text += digits;
    }
    return text;
}

// Whole values without a decimal point ("12"), others as the shortest text that reads back the same.
std::string pointsText(double value)
{
    // The 1e15 bound keeps the int64 cast well in range. Example: 12.0 gives "12", while 0.5 goes
    // on to to_chars and gives "0.5".
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 1e15) {
        return NumberText::integer(static_cast<std::int64_t>(value));
    }
    std::array<char, 32> buffer{};
    // to_chars without a format writes the shortest text that reads back to the same double; 32
    // characters are enough for any double.
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), end);
}

// None is shown as empty text, which parseOptionalPageCount reads back as none.
std::string optionalCountText(const std::optional<std::int64_t>& count)
{
    return count ? NumberText::integer(*count) : std::string();
}

} // namespace

RuleThresholdDraft::RuleThresholdDraft(const RuleParams& params)
{
    // Only the fields of the alternative held are set. Other rules' fields keep their start
    // values, and the draft has no field for page sizes or the encryption policy.
    if (const auto* fileSize = std::get_if<FileSizeParams>(&params)) {
        // A limit of none is shown as empty text; 1234567 bytes is shown as "1.234567".
        maxBytesMB = fileSize->maxBytes ? megabytesText(*fileSize->maxBytes) : std::string();
    } else if (const auto* geometry = std::get_if<PageGeometryParams>(&params)) {
        tolerancePt = pointsText(geometry->tolerancePt);
        orientation = geometry->orientation;
    } else if (const auto* encryption = std::get_if<EncryptionParams>(&params)) {
        encryptionRequirePrint = encryption->requirePrint;
        encryptionRequireCopy = encryption->requireCopy;
    } else if (const auto* textLayer = std::get_if<TextLayerParams>(&params)) {
        minCharsPerPage = NumberText::integer(textLayer->minCharsPerPage);
        allowBlankPages = textLayer->allowBlankPages;
    } else if (const auto* fonts = std::get_if<FontsParams>(&params)) {
        requireEmbedded = fonts->requireEmbedded;
    } else if (const auto* annotations = std::get_if<AnnotationsParams>(&params)) {
        allowAnnotations = annotations->allowAnnotations;
        allowFormFields = annotations->allowFormFields;
    } else if (const auto* metadata = std::get_if<MetadataParams>(&params)) {
        // Joined with ", " so that parseFieldList, which splits on commas and trims each name, can
        // read the list back.
        requireFields = TextJoin::joined(metadata->requireFields, ", ");
        forbidFields = TextJoin::joined(metadata->forbidFields, ", ");
    } else if (const auto* fileName = std::get_if<FileNameParams>(&params)) {
        maxLength = NumberText::integer(fileName->maxLength);
        forbidSpaces = fileName->forbidSpaces;
        allowedChars = fileName->allowedChars;
    } else if (const auto* pages = std::get_if<PagesParams>(&params)) {
        minPages = optionalCountText(pages->min);
        maxPages = optionalCountText(pages->max);
    }
}

RuleThresholdDraft::Result<RuleParams> RuleThresholdDraft::params(RuleID rule,
                                                                  const RuleParams& current) const
{
    // Refuses both a rule that differs from the alternative current holds and a rule the version
    // check turns down. Passing this check is what makes the std::get on current below safe to
    // reach.
    if (ruleID(current) != rule || !isSupportedInThisVersion(rule)) {
        return notEditable;
    }
    switch (rule) {
    case RuleID::fileSize: {
        // An untouched limit keeps its exact byte count, even one beyond what a double holds exactly.
        if (maxBytesMB == RuleThresholdDraft(current).maxBytesMB) {
            return current;
        }
        auto bytes = parseMegabytes(maxBytesMB);
        if (std::holds_alternative<RuleThresholdError>(bytes)) {
            // Every failure of parseMegabytes is reported as the same badMegabytes, labelled "Max
            // size".
            return badMegabytes;
        }
        return FileSizeParams{std::get<std::optional<std::int64_t>>(bytes)};
    }
    case RuleID::pageGeometry: {
        std::optional<double> tolerance = parseDecimal(tolerancePt);
        // Written as a negated range so that NaN, for which every comparison is false, fails too.
        // "inf" parses but lies above 36.
        if (!tolerance || !(*tolerance >= 0 && *tolerance <= 36)) {
            return badTolerance;
        }
        // The allowed sizes cannot be edited here and are carried over from current.
        return PageGeometryParams{std::get<PageGeometryParams>(current).allowed, *tolerance, orientation};
    }
    case RuleID::encryption:
        // The policy is always reset to reject; only the two requirement flags come from the
        // draft.
        return EncryptionParams{EncryptionPolicy::reject, encryptionRequirePrint, encryptionRequireCopy};
    case RuleID::textLayer: {
        std::optional<std::int64_t> count = parseWholeNumber(minCharsPerPage);
        if (!count || *count < 0) {
            return badCharsPerPage;
        }
        return TextLayerParams{*count, allowBlankPages};
    }
    case RuleID::fonts:
        return FontsParams{requireEmbedded};
    case RuleID::annotations:
        return AnnotationsParams{allowAnnotations, allowFormFields};
    case RuleID::metadata:
        return MetadataParams{parseFieldList(requireFields), parseFieldList(forbidFields)};
    case RuleID::fileName: {
        std::optional<std::int64_t> length = parseWholeNumber(maxLength);
        // Zero and negative lengths are refused: "0" gives badMaxLength.
        if (!length || *length < 1) {
            return badMaxLength;
        }
        return FileNameParams{*length, forbidSpaces, allowedChars};
    }
    case RuleID::pages: {
        // The minimum is checked first, so when both entries are bad the error names "Minimum
        // pages".
        auto min = parseOptionalPageCount(minPages, "Minimum pages");
        if (const auto* error = std::get_if<RuleThresholdError>(&min)) {
            return *error;
        }
        auto max = parseOptionalPageCount(maxPages, "Maximum pages");
        if (const auto* error = std::get_if<RuleThresholdError>(&max)) {
            return *error;
        }
        PagesParams pages{std::get<0>(min), std::get<0>(max)};
        // The bounds are compared only when both are present: min 5 with max 3 fails, while min 5
        // with an empty max passes.
        if (pages.min && pages.max && *pages.max < *pages.min) {
            return maxBelowMin;
        }
        return pages;
    }
    // These two rules have no editable fields and fall through to the notEditable return.
    case RuleID::averagePageSize:
    case RuleID::pdfa:
        break;
    }
    return notEditable;
}

RuleThresholdDraft::Result<std::optional<std::int64_t>>
RuleThresholdDraft::parseMegabytes(std::string_view text)
{
    // Only spaces and tabs are trimmed, so "  2.5\t" is read as "2.5", while text ending in a line
    // break fails in parseDecimal.
    std::string_view number = UnicodeText::trimmed(text, fieldPadding);
    if (number.empty()) {
        return std::optional<std::int64_t>();
    }
    std::optional<double> megabytes = parseDecimal(number);
    // Negated so that NaN fails as well; zero and negative values are refused too.
    if (!megabytes || !(*megabytes > 0)) {
        return badMegabytes;
    }
    // Rounded to whole bytes: "1.5" gives 1500000, while "0.0000004" gives 0.4 bytes, which rounds
    // to 0 and fails the check below.
    double bytes = std::round(*megabytes * static_cast<double>(bytesPerMegabyte));
    // Checked as doubles first, so that no out-of-range value is ever converted.
    if (!(bytes >= 1 && bytes < byteCountLimit)) {
        return badMegabytes;
    }
    return std::optional<std::int64_t>(static_cast<std::int64_t>(bytes));
}

std::vector<std::string> RuleThresholdDraft::parseFieldList(std::string_view text)
{
    std::vector<std::string> names;
    for (;;) {
        std::size_t comma = text.find(',');
        // With no comma left, substr(0, npos) takes the rest of the text. Example: "a, ,b" yields
        // "a" and "b".
        std::string_view name = UnicodeText::trimmed(text.substr(0, comma), fieldPadding);
        if (!name.empty()) {
            names.emplace_back(name);
        }
        if (comma == std::string_view::npos) {
            return names;
        }
        // Steps past the comma. A trailing comma leaves empty text, whose empty name is dropped on
        // the next pass.
        text.remove_prefix(comma + 1);
    }
}

RuleThresholdDraft::Result<std::optional<std::int64_t>>
RuleThresholdDraft::parseOptionalPageCount(std::string_view text, std::string_view label)
{
    std::string_view number = UnicodeText::trimmed(text, fieldPadding);
    if (number.empty()) {
        return std::optional<std::int64_t>();
    }
    std::optional<std::int64_t> count = parseWholeNumber(number);
    if (!count || *count < 0) {
        // Unlike the shared error constants, this one is built on each call so that it carries the
        // caller's label.
        return RuleThresholdError{Code::invalidNumber, std::string(label), std::string(badPageCount)};
    }
    return count;
}

} // namespace pallowmere
