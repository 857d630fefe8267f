/*
 * Defines the loader's single error type. The constructor builds the what() text from the field
 * path and message once; userMessage picks alert text by error code; equality compares code, path
 * and message, which also fixes what().
 */
#include "specs/SpecValidationError.h"

#include <utility>

namespace pallowmere {
namespace {

std::string describe(const std::string& fieldPath, const std::string& message)
{
    // An empty path stands for the whole document, so what() is the bare message rather than ":
    // message".
    if (fieldPath.empty()) {
        return message;
    }
    return fieldPath + ": " + message;
}

} // namespace

SpecValidationError::SpecValidationError(SpecErrorCode code, std::string fieldPath, std::string message)
    : std::runtime_error(describe(fieldPath, message))
    , code_(code)
    , fieldPath_(std::move(fieldPath))
    , message_(std::move(message))
{}

std::string SpecValidationError::userMessage() const
{
    switch (code_) {
    case SpecErrorCode::importFieldInvalid:
        if (fieldPath_.empty()) {
            return message_;
        }
        return "This spec has an invalid value at " + fieldPath_ + ": " + message_;
    case SpecErrorCode::importPolicyUnsupported:
        return "Only the \"reject\" encryption policy is supported in this version.";
    case SpecErrorCode::importTooLarge:
        return "This spec is too large. The maximum size is 2 MB.";
    case SpecErrorCode::importTooDeep:
        return "This spec is nested too deeply. The maximum depth is 64.";
    case SpecErrorCode::schemaVersionUnsupported:
        return "This spec was created by a newer version of Pallowmere. Update the app to load it.";
    }
    // Reached only when code_ holds a value outside the listed enumerators, so the raw message is
    // the fallback.
    return message_;
}

bool operator==(const SpecValidationError& lhs, const SpecValidationError& rhs)
{
    return lhs.code_ == rhs.code_ && lhs.fieldPath_ == rhs.fieldPath_ && lhs.message_ == rhs.message_;
}

} // namespace pallowmere
