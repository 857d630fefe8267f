#include "specs/SpecValidationError.h"

#include <utility>

namespace pallowmere {

SpecValidationError::SpecValidationError(SpecErrorCode code_, std::string fieldPath_, std::string message_)
    : code(code_)
    , fieldPath(std::move(fieldPath_))
    , message(std::move(message_))
{}

std::string SpecValidationError::errorDescription() const
{
    if (fieldPath.empty()) {
        return message;
    }
    return fieldPath + ": " + message;
}

std::string SpecValidationError::userMessage() const
{
    switch (code) {
    case SpecErrorCode::importFieldInvalid:
        if (fieldPath.empty()) {
            return message;
        }
        return "This spec has an invalid value at " + fieldPath + ": " + message;
    case SpecErrorCode::importPolicyUnsupported:
        return "Only the \"reject\" encryption policy is supported in this version.";
    case SpecErrorCode::importTooLarge:
        return "This spec is too large. The maximum size is 2 MB.";
    case SpecErrorCode::importTooDeep:
        return "This spec is nested too deeply. The maximum depth is 64.";
    case SpecErrorCode::schemaVersionUnsupported:
        return "This spec was created by a newer version of Pallowmere. Update the app to load it.";
    }
    return message;
}

const char* SpecValidationError::what() const noexcept
{
    return message.c_str();
}

bool operator==(const SpecValidationError& lhs, const SpecValidationError& rhs)
{
    return lhs.code == rhs.code && lhs.fieldPath == rhs.fieldPath && lhs.message == rhs.message;
}

} // namespace pallowmere
