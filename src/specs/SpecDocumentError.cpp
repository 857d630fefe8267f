/*
 * Maps each SpecDocumentError code to the fixed sentence that becomes the exception's what() text.
 */
#include "specs/SpecDocumentError.h"

namespace pallowmere {
namespace {

const char* describe(SpecDocumentError::Code code)
{
    switch (code) {
    case SpecDocumentError::Code::notAnObject:
        return "The spec file does not contain a JSON object.";
    case SpecDocumentError::Code::missingRules:
        return "The spec file does not contain a rules object.";
    }
    // Reached only for a code value outside the two enumerators, because the switch has no
    // default.
    return "The spec file cannot be edited.";
}

} // namespace

SpecDocumentError::SpecDocumentError(Code code)
    : std::runtime_error(describe(code))
    , code_(code)
{}

} // namespace pallowmere
