#include "specs/SpecLibraryError.h"

#include <utility>

namespace pallowmere {

SpecLibraryError::SpecLibraryError(Kind kind_, std::string id_)
    : kind(kind_)
    , id(std::move(id_))
    , description_(kind == Kind::duplicateID ? "A spec with id \"" + id + "\" already exists."
                                             : "The spec \"" + id + "\" is not available.")
{}

} // namespace pallowmere
