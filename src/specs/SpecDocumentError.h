#pragma once

#include <stdexcept>

namespace pallowmere {

// A spec document that the document editor cannot rewrite.
class SpecDocumentError : public std::runtime_error
{
public:
    enum class Code
    {
        notAnObject,  // "The spec file does not contain a JSON object."
        missingRules, // "The spec file does not contain a rules object."
    };

    explicit SpecDocumentError(Code code);

    Code code() const noexcept { return code_; }

    friend bool operator==(const SpecDocumentError& lhs, const SpecDocumentError& rhs)
    {
        return lhs.code_ == rhs.code_;
    }

private:
    Code code_;
};

} // namespace pallowmere
