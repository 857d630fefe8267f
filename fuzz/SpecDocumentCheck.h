#pragma once

#include "specs/SpecLoader.h"

#include <cstdlib>
#include <string_view>
#include <variant>

namespace pallowmere::fuzzing {

// Feeds one input to the spec reader. Any document, however broken, must end in a complete Spec or in
// exactly one SpecValidationError; every other outcome aborts, so the fuzzer and the corpus replay
// both report it.
inline void checkSpecDocument(std::string_view bytes)
{
    const auto require = [](bool condition) {
        if (!condition) {
            std::abort();
        }
    };
    try {
        const Spec spec = SpecLoader::parse(bytes);
        require(spec.schemaVersion == 1 && !spec.isUserProvided);
        require(spec.contentHash.size() == 64);
        require(spec.rules.size() == allCases<RuleID>().size());
        for (std::size_t index = 0; index < spec.rules.size(); ++index) {
            require(spec.rules[index].id == allCases<RuleID>()[index]);
            require(ruleID(spec.rules[index].params) == spec.rules[index].id);
            require(spec.rules[index].severity.has_value() == isSupportedInThisVersion(spec.rules[index].id));
        }
        // The library re-reads the documents it writes: writing and reading again must change nothing.
        require(SpecLoader::parse(spec.raw.toJSON(JSONValue::Layout::compact)) == spec);
        require(SpecLoader::parse(spec.raw.toJSON(JSONValue::Layout::pretty)) == spec);
    } catch (const SpecValidationError& error) {
        require(!error.message().empty());
        if (error.code() == SpecErrorCode::importTooLarge || error.code() == SpecErrorCode::importTooDeep) {
            require(error.fieldPath().empty());
        }
    }
}

} // namespace pallowmere::fuzzing
