#include "specs/SpecDocumentError.h"

namespace pallowmere {

const char* SpecDocumentError::what() const noexcept
{
    switch (kind) {
    case Kind::notAnObject:
        return "The spec file does not contain a JSON object.";
    case Kind::missingRules:
        return "The spec file does not contain a rules object.";
    }
    return "The spec file cannot be edited.";
}

} // namespace pallowmere
