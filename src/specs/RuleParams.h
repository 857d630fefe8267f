/*
 * Parameter records for each rule, one struct per rule, each with defaulted equality. They are
 * gathered into one variant whose alternative index equals the RuleID value, so the type held
 * names the rule. Optional limits use none to mean no bound.
 */
#pragma once

#include "specs/SpecVocabulary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pallowmere {

// One page size a page may have, in PDF points (1/72 inch).
struct AllowedPageSize
{
    // Size in PDF points; the threshold editor copies this list unchanged from the current
    // parameters.
    double widthPt = 0;
    double heightPt = 0;
    std::string label;

    bool operator==(const AllowedPageSize&) const = default;
};

struct FileSizeParams
{
    std::optional<std::int64_t> maxBytes; // none: no limit

    bool operator==(const FileSizeParams&) const = default;
};

struct AveragePageSizeParams
{
    std::optional<std::int64_t> maxBytes;

    bool operator==(const AveragePageSizeParams&) const = default;
};

struct PageGeometryParams
{
    std::vector<AllowedPageSize> allowed;
    // The threshold editor accepts only values from 0 to 36 here.
    double tolerancePt = 0;
    PageOrientation orientation = PageOrientation::any;

    bool operator==(const PageGeometryParams&) const = default;
};

struct EncryptionParams
{
    // The threshold editor always writes reject here, whatever policy the parameters held before.
    EncryptionPolicy policy = EncryptionPolicy::reject;
    bool requirePrint = false;
    bool requireCopy = false;

    bool operator==(const EncryptionParams&) const = default;
};

struct TextLayerParams
{
    // The threshold editor accepts 0 or any larger whole number.
    std::int64_t minCharsPerPage = 0;
    bool allowBlankPages = false;

    bool operator==(const TextLayerParams&) const = default;
};

struct PdfaParams
{
    PdfaMode mode = PdfaMode::off;

    bool operator==(const PdfaParams&) const = default;
};

struct FontsParams
{
    bool requireEmbedded = false;

    bool operator==(const FontsParams&) const = default;
};

struct AnnotationsParams
{
    bool allowAnnotations = false;
    bool allowFormFields = false;

    bool operator==(const AnnotationsParams&) const = default;
};

struct MetadataParams
{
    std::vector<std::string> requireFields; // document-information field names
    std::vector<std::string> forbidFields;

    bool operator==(const MetadataParams&) const = default;
};

struct FileNameParams
{
    // Starts at 1; the threshold editor rejects any length below 1.
    std::int64_t maxLength = 1;
    bool forbidSpaces = false;
    AllowedChars allowedChars = AllowedChars::unicode;

    bool operator==(const FileNameParams&) const = default;
};

struct PagesParams
{
    // When both bounds are edited, a max below the min is refused before these parameters are
    // built.
    std::optional<std::int64_t> min; // none: no lower bound
    std::optional<std::int64_t> max; // none: no upper bound

    bool operator==(const PagesParams&) const = default;
};

// One alternative per RuleID, in RuleID order, so index() == static_cast<std::size_t>(ruleID).
using RuleParams =
    std::variant<FileSizeParams, AveragePageSizeParams, PageGeometryParams, EncryptionParams, TextLayerParams,
                 PdfaParams, FontsParams, AnnotationsParams, MetadataParams, FileNameParams, PagesParams>;

// The rule whose parameters the variant holds.
RuleID ruleID(const RuleParams& params);

} // namespace pallowmere
