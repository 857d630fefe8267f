/*
 * Builds the user-facing text for a SpecLibraryError from its code and the spec id.
 */
#include "specs/SpecLibraryError.h"

#include "base/UnicodeText.h"

#include <utility>

namespace pallowmere {
namespace {

std::string describe(SpecLibraryError::Code code, const std::string& id)
{
    // Any code other than duplicateID gets the unknownSpec sentence.
    if (code == SpecLibraryError::Code::duplicateID) {
        return "A spec with id \"" + id + "\" already exists.";
    }
    return "The spec \"" + id + "\" is not available.";
}

} // namespace

SpecLibraryError::SpecLibraryError(Code code, std::string id)
    : std::runtime_error(describe(code, id))
    , code_(code)
    , id_(std::move(id))
{}

bool operator==(const SpecLibraryError& lhs, const SpecLibraryError& rhs)
{
    // The message is ignored. Ids compare by canonical equivalence, so two spellings of one id are
    // equal.
    return lhs.code_ == rhs.code_ && UnicodeText::canonicallyEquivalent(lhs.id_, rhs.id_);
}

} // namespace pallowmere
