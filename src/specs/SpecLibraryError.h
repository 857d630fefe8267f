#pragma once

#include "base/UnicodeText.h"

#include <exception>
#include <string>

namespace pallowmere {

// A spec library change that names a spec id it cannot use.
class SpecLibraryError : public std::exception
{
public:
    enum class Kind
    {
        duplicateID, // A spec with id "<id>" already exists.
        unknownSpec, // The spec "<id>" is not available.
    };

    static SpecLibraryError duplicateID(std::string id)
    {
        return SpecLibraryError(Kind::duplicateID, std::move(id));
    }
    static SpecLibraryError unknownSpec(std::string id)
    {
        return SpecLibraryError(Kind::unknownSpec, std::move(id));
    }

    Kind kind;
    std::string id;

    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const SpecLibraryError& lhs, const SpecLibraryError& rhs)
    {
        // Ids are one id when canonically equivalent, as everywhere in the library.
        return lhs.kind == rhs.kind && UnicodeText::canonicallyEquivalent(lhs.id, rhs.id);
    }

private:
    SpecLibraryError(Kind kind_, std::string id_);

    std::string description_;
};

} // namespace pallowmere
