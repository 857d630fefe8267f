#pragma once

#include <string_view>

namespace pallowmere {

// Addresses from spec files, which may come from anyone: what is shown, and what opens when clicked.
namespace WebAddress {

// Whether the text is an address at all: only characters an address may hold, and well-formed escapes.
bool parses(std::string_view text);

// Whether the address becomes a link: only http and https addresses with a host. The desktop would hand
// any other scheme (file, smb, a custom handler) to whatever program claims it; such an address is at
// most shown as plain text.
bool isLinkable(std::string_view text);

} // namespace WebAddress

} // namespace pallowmere
