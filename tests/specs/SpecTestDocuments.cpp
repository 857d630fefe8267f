/*
 * Builds test inputs for the spec reader: a minimal spec as JSON text, plus helpers that return
 * edited copies of a parsed document. A path such as "rules.pageGeometry.allowed[0].widthPt" is
 * split into name and index segments. replaced then walks those segments from the root, copying
 * each object or array on the way and rebuilding the chain with the last segment set or removed.
 * The input document is taken by const reference and only copied, so one base document can seed
 * many edited variants.
 */
#include "SpecTestDocuments.h"

#include <charconv>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace pallowmere::spectest {
namespace {

using Segment = std::variant<std::string, std::size_t>;

// Worked example: "rules.pageGeometry.allowed[0].widthPt" yields rules, pageGeometry, allowed, 0,
// widthPt. Dots only separate segments and produce none themselves, so a leading or doubled dot is
// skipped.
std::vector<Segment> segmentsOf(std::string_view path)
{
    std::vector<Segment> segments;
    std::size_t position = 0;
    while (position < path.size()) {
        if (path[position] == '.') {
            ++position;
        } else if (path[position] == '[') {
            const std::size_t close = path.find(']', position);
            std::size_t index = 0;
            // from_chars leaves index at 0 when the bracket text does not start with a digit.
            std::from_chars(path.data() + position + 1, path.data() + close, index);
            segments.emplace_back(index);
            position = close + 1;
        } else {
            // A name runs up to the next dot or bracket, or to the end of the path.
            const std::size_t end = path.find_first_of(".[", position);
            const std::size_t stop = end == std::string_view::npos ? path.size() : end;
            segments.emplace_back(std::string(path.substr(position, stop - position)));
            position = stop;
        }
    }
    return segments;
}

// Rebuilds the containers along the path with the last segment replaced (or removed when value is none).
JSONValue replaced(const JSONValue& node, const std::vector<Segment>& segments, std::size_t depth,
                   const std::optional<JSONValue>& value)
{
    // at() throws std::out_of_range when there is no segment at this depth, which happens only for
    // an empty path.
    const Segment& segment = segments.at(depth);
    const bool last = depth + 1 == segments.size();
    if (const auto* key = std::get_if<std::string>(&segment)) {
        const JSONValue::Object* object = node.objectValue();
        if (object == nullptr) {
            throw std::invalid_argument("not an object at " + *key);
        }
        // Members are copied so the caller's document stays unchanged, and the rebuilt object
        // takes the old one's place in its parent.
        JSONValue::Object members = *object;
        if (last) {
            if (value) {
                members.insert_or_assign(*key, *value);
            } else {
                members.erase(*key);
            }
        } else {
            // at() throws std::out_of_range for a missing intermediate key, so an edit never
            // creates objects along the path.
            members.insert_or_assign(*key, replaced(members.at(*key), segments, depth + 1, value));
        }
        return JSONValue::object(std::move(members));
    }
    const std::size_t index = std::get<std::size_t>(segment);
    const JSONValue::Array* array = node.arrayValue();
    if (array == nullptr) {
        throw std::invalid_argument("not an array");
    }
    JSONValue::Array elements = *array;
    if (last) {
        if (value) {
            // An index at or past the end appends rather than padding: setting [5] on a
            // two-element array makes the value element 2.
            if (index < elements.size()) {
                elements[index] = *value;
            } else {
                elements.push_back(*value);
            }
        } else {
            elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(index));
        }
    } else {
        // Intermediate indexes must already exist, otherwise at() throws std::out_of_range.
        elements.at(index) = replaced(elements.at(index), segments, depth + 1, value);
    }
    return JSONValue::array(std::move(elements));
}

} // namespace

std::string minimalSpecText()
{
    // Every rule key is present. averagePageSize and pdfa are disabled rows with no severity
    // member, and each other row carries one severity plus its rule-specific members.
    return R"({
  "schemaVersion": 1,
  "id": "test-spec",
  "name": "Test spec",
  "issuer": "Test issuer",
  "version": "1",
  "updatedAt": "2026-01-01",
  "source": { "description": "Test source", "checkedAt": "2026-01-01", "verifiedBy": "none" },
  "rules": {
    "fileSize": { "enabled": true, "severity": "blocking", "origin": "court", "userModified": false,
                  "note": "n" },
    "averagePageSize": { "enabled": false, "origin": "baseline", "userModified": false, "note": "n" },
    "pageGeometry": { "enabled": true, "severity": "blocking", "origin": "court", "userModified": false,
                      "note": "n", "allowed": [ { "widthPt": 612, "heightPt": 792, "label": "Letter" } ],
                      "tolerancePt": 2.5, "orientation": "portrait" },
    "encryption": { "enabled": true, "severity": "blocking", "origin": "court", "userModified": false,
                    "note": "n", "policy": "reject", "requirePrint": true, "requireCopy": false },
    "textLayer": { "enabled": true, "severity": "advisory", "origin": "baseline", "userModified": false,
                   "note": "n", "minCharsPerPage": 10, "allowBlankPages": true },
    "pdfa": { "enabled": false, "origin": "baseline", "userModified": false, "note": "n", "mode": "off" },
    "fonts": { "enabled": true, "severity": "advisory", "origin": "baseline", "userModified": false,
               "note": "n", "requireEmbedded": true },
    "annotations": { "enabled": true, "severity": "info", "origin": "user", "userModified": true,
                     "note": "n", "allowAnnotations": false, "allowFormFields": true },
    "metadata": { "enabled": false, "severity": "info", "origin": "baseline", "userModified": false,
                  "note": "n", "requireFields": [ "Title" ], "forbidFields": [] },
    "fileName": { "enabled": true, "severity": "info", "origin": "baseline", "userModified": false,
                  "note": "n", "maxLength": 80, "forbidSpaces": false },
    "pages": { "enabled": true, "severity": "blocking", "origin": "baseline", "userModified": false,
               "note": "n" }
  }
})";
}

JSONValue minimalSpecDocument()
{
    // Each call parses the text anew, so every caller gets its own document.
    return JSONValue::parse(minimalSpecText());
}

JSONValue withValue(const JSONValue& document, std::string_view path, std::string_view jsonText)
{
    // The replacement is given as JSON text, so callers write values such as "612" or "[]" exactly
    // as they would appear in the file.
    return replaced(document, segmentsOf(path), 0, JSONValue::parse(jsonText));
}

JSONValue without(const JSONValue& document, std::string_view path)
{
    // Passing no value makes the last segment erase the key or array element instead of assigning
    // to it.
    return replaced(document, segmentsOf(path), 0, std::nullopt);
}

std::string bytesOf(const JSONValue& document)
{
    // Canonical text gives a fixed byte form for a document, which lets tests compare documents
    // byte for byte.
    return document.canonicalString();
}

} // namespace pallowmere::spectest
