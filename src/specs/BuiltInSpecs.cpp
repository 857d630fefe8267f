/*
 * Serves the built-in spec documents by name. It uses the embedded copies unless a
 * ScopedResourceLookup has installed a replacement lookup, which it swaps in and later restores.
 */
#include "specs/BuiltInSpecs.h"

#include <utility>

namespace pallowmere::BuiltInSpecs {
namespace {

ResourceLookup& replacedLookup()
{
    static ResourceLookup lookup;
    return lookup;
}

} // namespace

std::optional<std::string> resource(std::string_view name)
{
    if (const ResourceLookup& lookup = replacedLookup()) {
        return lookup(name);
    }
    if (const auto bytes = embeddedResource(name)) {
        return std::string(*bytes);
    }
    return std::nullopt;
}

// The replaced lookup is kept and restored on destruction, so nested scopes unwind in reverse
// order.
ScopedResourceLookup::ScopedResourceLookup(ResourceLookup lookup)
    : previous_(std::exchange(replacedLookup(), std::move(lookup)))
{}

ScopedResourceLookup::~ScopedResourceLookup()
{
    replacedLookup() = std::move(previous_);
}

} // namespace pallowmere::BuiltInSpecs
