#pragma once

#include <optional>
#include <string>

namespace pallowmere {

/// The document information fields the metadata rule can read, as UTF-8. A field is absent when the
/// file does not hold it as a text string.
struct PDFDocumentAttributes
{
    std::optional<std::string> title;
    std::optional<std::string> author;
    std::optional<std::string> subject;
    std::optional<std::string> keywords;
    std::optional<std::string> creator;
    std::optional<std::string> producer;

    bool operator==(const PDFDocumentAttributes&) const = default;
};

} // namespace pallowmere
