#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace pallowmere {

// A spec library change that names a spec id it cannot use.
class SpecLibraryError : public std::runtime_error
{
public:
    enum class Code
    {
        duplicateID, // A spec with id "<id>" already exists.
        unknownSpec, // The spec "<id>" is not available.
    };

    static SpecLibraryError duplicateID(std::string id) { return {Code::duplicateID, std::move(id)}; }
    static SpecLibraryError unknownSpec(std::string id) { return {Code::unknownSpec, std::move(id)}; }

    Code code() const noexcept { return code_; }
    const std::string& id() const noexcept { return id_; }

    // Ids are one id when canonically equivalent, as everywhere in the library.
    friend bool operator==(const SpecLibraryError& lhs, const SpecLibraryError& rhs);

private:
    SpecLibraryError(Code code, std::string id);

    Code code_;
    std::string id_;
};

} // namespace pallowmere
