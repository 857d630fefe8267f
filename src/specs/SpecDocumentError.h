#pragma once

#include <exception>
#include <string>

namespace pallowmere {

// A spec document that the document editor cannot rewrite.
class SpecDocumentError : public std::exception
{
public:
    enum class Kind
    {
        notAnObject,  // "The spec file does not contain a JSON object."
        missingRules, // "The spec file does not contain a rules object."
    };

    explicit SpecDocumentError(Kind kind_)
        : kind(kind_)
    {}

    Kind kind;

    std::string errorDescription() const { return what(); }
    const char* what() const noexcept override;

    friend bool operator==(const SpecDocumentError& lhs, const SpecDocumentError& rhs)
    {
        return lhs.kind == rhs.kind;
    }
};

} // namespace pallowmere
