#pragma once

#include "specs/SpecVocabulary.h"

#include <stdexcept>
#include <string>

namespace pallowmere {

// The one error of reading and validating a spec document. what() is the field path and the message,
// "path: message", or the message alone for the document as a whole.
class SpecValidationError : public std::runtime_error
{
public:
    SpecValidationError(SpecErrorCode code, std::string fieldPath, std::string message);

    SpecErrorCode code() const noexcept { return code_; }
    // Member names from the document root joined by ".", "[i]" after an array's name; empty for the
    // document as a whole.
    const std::string& fieldPath() const noexcept { return fieldPath_; }
    // One sentence naming the fault.
    const std::string& message() const noexcept { return message_; }
    // The sentence for an alert.
    std::string userMessage() const;

    friend bool operator==(const SpecValidationError& lhs, const SpecValidationError& rhs);

private:
    SpecErrorCode code_;
    std::string fieldPath_;
    std::string message_;
};

} // namespace pallowmere
