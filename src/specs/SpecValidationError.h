#pragma once

#include "specs/SpecVocabulary.h"

#include <exception>
#include <string>

namespace pallowmere {

// The one error of reading and validating a spec document.
class SpecValidationError : public std::exception
{
public:
    SpecValidationError(SpecErrorCode code, std::string fieldPath, std::string message);

    SpecErrorCode code;
    // Member names from the document root joined by ".", "[i]" after an array's name; empty for the
    // document as a whole.
    std::string fieldPath;
    // One sentence naming the fault.
    std::string message;

    // fieldPath + ": " + message, or the message alone when the path is empty.
    std::string errorDescription() const;
    // The sentence for an alert.
    std::string userMessage() const;

    const char* what() const noexcept override;

    friend bool operator==(const SpecValidationError& lhs, const SpecValidationError& rhs);
};

} // namespace pallowmere
