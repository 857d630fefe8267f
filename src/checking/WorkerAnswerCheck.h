#pragma once

#include "checking/CheckResults.h"
#include "specs/Spec.h"

#include <filesystem>
#include <optional>
#include <string>

namespace pallowmere {

// Why a decoded answer is not one that checking the file against the spec can give, or none when it
// is: it answers for another file, lacks an outcome of a rule, holds one too many or out of order,
// holds more evidence or a longer text than such a check makes, or states a verdict that its outcomes
// do not give.
std::optional<std::string> implausibility(const FileCheckResult& result, const std::filesystem::path& path,
                                          const Spec& spec);

} // namespace pallowmere
