#pragma once

#include "specs/Spec.h"
#include "specs/SpecValidationError.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pallowmere {

// The one reader of spec documents. Every operation either returns a fully validated Spec or throws
// exactly one SpecValidationError naming the first fault.
namespace SpecLoader {

inline constexpr std::size_t maxSpecBytes = 2'097'152;
inline constexpr int maxNestingLevels = 64;
inline constexpr std::array<std::string_view, 2> builtInSpecNames{"us-cacd-efiling", "baseline-generic"};

// Every built-in spec, in the order of builtInSpecNames; the first error ends the loading.
std::vector<Spec> loadBuiltInSpecs();

// The built-in resource of that name (without ".json"); its id is not compared with the name.
Spec loadBuiltIn(std::string_view name);

// A spec file's bytes, unparsed. Reads at most maxSpecBytes + 1 bytes, whatever kind of file the path
// names; a file too large or unreadable throws the loader's error for it.
std::string read(const std::filesystem::path& file);

// A spec file: read, then parsed.
Spec load(const std::filesystem::path& file);

// A spec document's bytes.
Spec parse(std::string_view bytes);

// The deepest nesting of objects and arrays in the bytes, counted outside strings; the count stops
// early, at some number above maxNestingLevels, once the limit is passed.
int maxNestingDepth(std::string_view bytes);

} // namespace SpecLoader

} // namespace pallowmere
