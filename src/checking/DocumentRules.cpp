// The rules that judge a file as a whole: file size, encryption, metadata, file name and page count.

#include "base/NumberText.h"
#include "base/UnicodeText.h"
#include "checking/RuleEvaluations.h"

#include <map>
#include <string_view>
#include <utility>

namespace pallowmere {

namespace {

using RuleEvaluations::makeOutcome;
using RuleRunner::Context;

// Sizes are shown in decimal megabytes of one million bytes each.
constexpr double bytesPerMegabyte = 1'000'000.0;
// Field names and values are read without white space or line breaks at their ends.
constexpr auto fieldPadding = UnicodeText::WhiteSpace::spacesAndLineBreaks;

// Divides before formatting, so 2,500,000 bytes gives 2.5, which NumberText::oneDecimal then
// renders, followed by " MB".
std::string megabytes(std::int64_t bytes)
{
    return NumberText::oneDecimal(static_cast<double>(bytes) / bytesPerMegabyte) + " MB";
}

// Document-wide evidence never names a page, so the page slot is always left empty here.
RuleEvidence evidence(EvidenceKind kind, std::optional<std::string> field, std::string detail,
                      std::optional<std::string> fullDetail = std::nullopt)
{
    return RuleEvidence{kind, std::nullopt, std::move(field), std::move(detail), std::move(fullDetail)};
}

// Appended piece by piece: GCC 12 at -O3 takes "\"" + std::string(...) for an overlapping copy.
std::string inQuotes(std::string_view text)
{
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

// The document-information fields the metadata rule can read, by lower-case name.
using InfoField = std::optional<std::string> PDFDocumentAttributes::*;

// Built once, on first use, as a function-local static; std::less<> lets lookups use other string
// types without building a std::string. Every name that evaluateMetadata lets through is a key
// here.
const std::map<std::string, InfoField, std::less<>>& supportedInfoFields()
{
    static const std::map<std::string, InfoField, std::less<>> fields{
        {"title", &PDFDocumentAttributes::title},     {"author", &PDFDocumentAttributes::author},
        {"subject", &PDFDocumentAttributes::subject}, {"keywords", &PDFDocumentAttributes::keywords},
        {"creator", &PDFDocumentAttributes::creator}, {"producer", &PDFDocumentAttributes::producer},
    };
    return fields;
}

std::vector<std::string> normalisedFieldNames(const std::vector<std::string>& names)
{
    std::vector<std::string> result;
    result.reserve(names.size());
    for (const std::string& name : names) {
        // Names are trimmed and then lower-cased, so " Title " and "TITLE" both become "title";
        // order and duplicates are kept.
        result.push_back(UnicodeText::lowercased(UnicodeText::trimmed(name, fieldPadding)));
    }
    return result;
}

// A field has a value when it is present and not empty once trimmed; the value is the trimmed text.
std::optional<std::string> fieldValue(const PDFDocumentAttributes& attributes, const std::string& name)
{
    // The lookup does not test for the map's end, so the name must already be a key;
    // evaluateMetadata checks every name before calling this.
    const std::optional<std::string>& raw = attributes.*(supportedInfoFields().find(name)->second);
    if (!raw) {
        return std::nullopt;
    }
    // Repair and trimming come before the emptiness test, so a field holding only spaces or line
    // breaks counts as having no value.
    std::string value = UnicodeText::repaired(UnicodeText::trimmed(*raw, fieldPadding));
    if (value.empty()) {
        return std::nullopt;
    }
    return value;
}

// One or two characters become as many "*"; longer values keep their first and last character.
std::string masked(const std::string& value)
{
    const std::vector<std::string> characters = UnicodeText::characters(value);
    // Counts characters as UnicodeText::characters splits them, not bytes: "Report" gives "R***t"
    // and "ab" gives "**". Longer values always show exactly three stars, whatever their length.
    if (characters.size() <= 2) {
        return std::string(characters.size(), '*');
    }
    return characters.front() + "***" + characters.back();
}

} // namespace

namespace RuleEvaluations {

RuleOutcome fileSize(const SpecRule& rule, const FileSizeParams& params, const Context& context)
{
    // The missing limit is tested first, so a spec without a limit is not applicable even when the
    // size could not be read.
    if (!params.maxBytes) {
        return makeOutcome(rule, RuleStatus::notApplicable, {}, "No size limit is configured.");
    }
    if (!context.byteSize) {
        return makeOutcome(rule, RuleStatus::undetermined, {},
                           "The file size could not be read, so the size limit could not be checked.");
    }
    const std::string actual = megabytes(*context.byteSize);
    std::vector<RuleEvidence> items{evidence(EvidenceKind::byteSize, std::nullopt, actual)};
    // A size equal to the limit passes; the comparison uses exact bytes, not the rounded megabytes
    // shown in the evidence.
    if (*context.byteSize <= *params.maxBytes) {
        return makeOutcome(rule, RuleStatus::pass, std::move(items));
    }
    // This one reason is a fragment, not a sentence: it ends without a full stop.
    return makeOutcome(rule, RuleRunner::failingStatus(rule), std::move(items),
                       actual + " \u2014 over the " + megabytes(*params.maxBytes) + " limit");
}

RuleOutcome encryption(const SpecRule& rule, const Context& context)
{
    // The policy is always "reject"; the print and copy requirements are shown, never judged.
    switch (context.encryption) {
    case PDFEncryptionState::notEncrypted:
        return makeOutcome(rule, RuleStatus::pass,
                           {evidence(EvidenceKind::field, "encryption", "Not encrypted")});
    case PDFEncryptionState::ownerPasswordOnly: {
        std::string permissions = "permissions unavailable";
        // Without permission flags, the evidence says they are unavailable instead of reporting
        // printing or copying as false.
        if (context.permissions) {
            permissions = std::string("printing: ") +
                          (context.permissions->allowsPrinting ? "true" : "false") +
                          ", copying: " + (context.permissions->allowsCopying ? "true" : "false");
        }
        return makeOutcome(
            rule, RuleRunner::failingStatus(rule),
            {evidence(EvidenceKind::field, "encryption",
                      "Encrypted (owner password only); opens without a password. " + permissions)},
            "Encrypted files are rejected by the \"reject\" policy.");
    }
    case PDFEncryptionState::userPasswordRequired:
        return makeOutcome(
            rule, RuleRunner::failingStatus(rule),
            {evidence(EvidenceKind::field, "encryption", "Encrypted; requires an open password.")},
            "This file is password-protected. Pallowmere cannot check it without the password.");
    case PDFEncryptionState::unreadable:
        break;
    }
    // Reached for an unreadable file and for any encryption state the switch does not list.
    return makeOutcome(rule, RuleStatus::undetermined, {},
                       "The file could not be parsed, so its encryption state is unknown.");
}

RuleOutcome fileName(const SpecRule& rule, const FileNameParams& params, const Context& context)
{
    // Linux file names are bytes: anything that is not UTF-8 is judged with U+FFFD in its place.
    const std::string name = UnicodeText::nfc(context.fileName);
    // Length and indexes count these characters after NFC normalisation, so a name is measured in
    // its composed form, not by its bytes.
    const std::vector<std::string> characters = UnicodeText::characters(name);
    std::vector<RuleEvidence> items;

    const auto count = static_cast<std::int64_t>(characters.size());
    // All three checks run, and each adds at most one evidence item, so one name can fail on
    // length, a space and a character together.
    if (count > params.maxLength) {
        items.push_back(evidence(EvidenceKind::characterIndex, "name",
                                 NumberText::integer(count) + " characters exceeds the " +
                                     NumberText::integer(params.maxLength) + " character limit"));
    }
    if (params.forbidSpaces) {
        for (std::size_t index = 0; index < characters.size(); ++index) {
            // Only the first space is reported, by its character index counted from 0.
            if (characters[index] == " ") {
                items.push_back(
                    evidence(EvidenceKind::characterIndex, "name",
                             "Space at index " + NumberText::integer(static_cast<std::int64_t>(index))));
                break;
            }
        }
    }
    if (params.allowedChars != AllowedChars::unicode) {
        // The ascii setting allows scalars up to 127, and any other setting but unicode allows
        // scalars up to 255.
        const char32_t highestAllowed = params.allowedChars == AllowedChars::ascii ? 127 : 255;
        for (std::size_t index = 0; index < characters.size(); ++index) {
            bool outside = false;
            // A character made of several scalars is outside when any one of them exceeds the
            // limit; only the first such character is reported.
            for (const char32_t scalar : UnicodeText::scalars(characters[index])) {
                outside = outside || scalar > highestAllowed;
            }
            if (outside) {
                items.push_back(evidence(EvidenceKind::characterIndex, "name",
                                         "Character " + inQuotes(characters[index]) + " at index " +
                                             NumberText::integer(static_cast<std::int64_t>(index)) +
                                             " is outside " + std::string(textOf(params.allowedChars))));
                break;
            }
        }
    }
    if (!items.empty()) {
        return makeOutcome(rule, RuleRunner::failingStatus(rule), std::move(items),
                           "File name does not match this spec.");
    }
    // A passing name is shown in its NFC form, which can differ in bytes from the name on disk.
    return makeOutcome(rule, RuleStatus::pass, {evidence(EvidenceKind::field, "name", name)});
}

RuleOutcome pages(const SpecRule& rule, const PagesParams& params, const Context& context)
{
    // With no document, the outcome that missingDocumentOutcome gives is returned unchanged.
    if (auto missing = missingDocumentOutcome(rule, context)) {
        return std::move(*missing);
    }
    // The reported count is judged, not the pages that could be read.
    const std::int64_t count = context.document->pageCount();
    std::vector<RuleEvidence> items{
        evidence(EvidenceKind::field, "pageCount", NumberText::integer(count) + " pages")};
    // Both bounds are inclusive, so a count equal to min or max passes. The minimum is tested
    // first, so at most one bound is reported.
    if (params.min && count < *params.min) {
        return makeOutcome(rule, RuleRunner::failingStatus(rule), std::move(items),
                           "Fewer than " + NumberText::integer(*params.min) + " pages.");
    }
    if (params.max && count > *params.max) {
        return makeOutcome(rule, RuleRunner::failingStatus(rule), std::move(items),
                           "More than " + NumberText::integer(*params.max) + " pages.");
    }
    return makeOutcome(rule, RuleStatus::pass, std::move(items));
}

} // namespace RuleEvaluations

// Judges the document information against fields the spec requires to be filled and fields it
// forbids to hold a value.
RuleOutcome RuleRunner::evaluateMetadata(const SpecRule& rule, const std::vector<std::string>& requireFields,
                                         const std::vector<std::string>& forbidFields, const Context& context)
{
    // Checked before the field lists, so a missing document takes precedence over empty or
    // unsupported lists.
    if (auto missing = RuleEvaluations::missingDocumentOutcome(rule, context)) {
        return std::move(*missing);
    }
    const std::vector<std::string> required = normalisedFieldNames(requireFields);
    const std::vector<std::string> forbidden = normalisedFieldNames(forbidFields);
    // The rule is not applicable only when both lists are empty; a list holding an unsupported
    // name is undetermined instead.
    if (required.empty() && forbidden.empty()) {
        return makeOutcome(rule, RuleStatus::notApplicable, {},
                           "This spec neither requires nor forbids any metadata fields.");
    }
    // Every name in both lists is validated before any field is read, so one unsupported name
    // makes the whole rule undetermined and keeps fieldValue from looking up an unknown key.
    for (const std::vector<std::string>* names : {&required, &forbidden}) {
        for (const std::string& name : *names) {
            if (!supportedInfoFields().contains(name)) {
                return makeOutcome(rule, RuleStatus::undetermined, {},
                                   "Metadata field " + inQuotes(name) +
                                       " is not one of the supported Info fields, so this rule could not be "
                                       "evaluated.");
            }
        }
    }

    // A document without attributes reads as having every field absent: each required field is
    // then reported missing, and no forbidden field fails.
    const PDFDocumentAttributes attributes = context.document->attributes().value_or(PDFDocumentAttributes{});
    std::vector<RuleEvidence> missingItems;
    for (const std::string& name : required) {
        if (!fieldValue(attributes, name)) {
            missingItems.push_back(
                evidence(EvidenceKind::field, name, "Required field " + inQuotes(name) + " is empty"));
        }
    }
    std::vector<RuleEvidence> forbiddenItems;
    for (const std::string& name : forbidden) {
        if (const std::optional<std::string> value = fieldValue(attributes, name)) {
            // The detail masks the value while the full detail keeps it whole, so the evidence can
            // show either form.
            forbiddenItems.push_back(
                evidence(EvidenceKind::field, name, name + ": " + masked(*value), name + ": " + *value));
        }
    }

    if (missingItems.empty() && forbiddenItems.empty()) {
        return makeOutcome(
            rule, RuleStatus::pass,
            {evidence(EvidenceKind::field, std::nullopt,
                      "Required metadata fields are present and no forbidden field has a value.")});
    }
    // The reason says which kinds of problem were found; the evidence names each field.
    std::string reason;
    if (forbiddenItems.empty()) {
        reason = "A required metadata field is empty.";
    } else if (missingItems.empty()) {
        reason = "A forbidden metadata field has a value.";
    } else {
        reason = "Required metadata is missing and a forbidden field has a value.";
    }
    // Missing fields come first in the evidence, then forbidden ones, each in the order the spec
    // lists them.
    std::vector<RuleEvidence> items = std::move(missingItems);
    items.insert(items.end(), std::make_move_iterator(forbiddenItems.begin()),
                 std::make_move_iterator(forbiddenItems.end()));
    return makeOutcome(rule, failingStatus(rule), std::move(items), std::move(reason));
}

} // namespace pallowmere
