#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pallowmere {

// The built-in spec documents, found by resource name ("us-cacd-efiling") without the ".json" extension.
namespace BuiltInSpecs {

// Bytes of a resource, or none when there is no resource of that name.
using ResourceLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The documents compiled into the library.
std::optional<std::string_view> embeddedResource(std::string_view name);

// A resource through the lookup in force: the embedded documents unless a ScopedResourceLookup
// replaces them.
std::optional<std::string> resource(std::string_view name);

// Replaces the lookup for its lifetime, so tests can hand the loader missing or broken resources.
// Not thread-safe: install and remove it while no spec is being loaded.
class ScopedResourceLookup
{
public:
    explicit ScopedResourceLookup(ResourceLookup lookup);
    ~ScopedResourceLookup();

    ScopedResourceLookup(const ScopedResourceLookup&) = delete;
    ScopedResourceLookup& operator=(const ScopedResourceLookup&) = delete;

private:
    ResourceLookup previous_;
};

} // namespace BuiltInSpecs

} // namespace pallowmere
