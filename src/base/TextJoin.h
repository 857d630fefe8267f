#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pallowmere {

namespace TextJoin {

// The parts in order with the glue between each two of them; empty parts keep their place.
std::string joined(const std::vector<std::string>& parts, std::string_view glue);

} // namespace TextJoin

} // namespace pallowmere
