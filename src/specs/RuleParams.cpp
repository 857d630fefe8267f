/*
 * Maps a RuleParams variant to its RuleID by the index of the alternative it holds. This works
 * only while the alternatives follow RuleID order; the static checks stop the build if the count
 * or two sample positions drift.
 */
#include "specs/RuleParams.h"

#include <cstddef>

namespace pallowmere {

static_assert(std::variant_size_v<RuleParams> == 11);
static_assert(
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(RuleID::pageGeometry), RuleParams>,
                   PageGeometryParams>);
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(RuleID::pages), RuleParams>,
                             PagesParams>);

RuleID ruleID(const RuleParams& params)
{
    return static_cast<RuleID>(params.index());
}

} // namespace pallowmere
