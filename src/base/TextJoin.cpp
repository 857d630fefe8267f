/*
 * Joins the parts with glue only between neighbours: one part gives itself, and no parts give an
 * empty string.
 */
#include "base/TextJoin.h"

namespace pallowmere::TextJoin {

std::string joined(const std::vector<std::string>& parts, std::string_view glue)
{
    std::string result;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0) {
            result += glue;
        }
        result += parts[index];
    }
    return result;
}

} // namespace pallowmere::TextJoin
