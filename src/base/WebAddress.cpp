/*
 * Judges addresses in two steps. parses accepts only characters an address may hold unescaped, and
 * a '%' only when two hex digits follow. isLinkable also requires a scheme of letters that
 * lower-cases to http or https and a host that is still non-empty once any user part and port are
 * stripped.
 */
#include "base/WebAddress.h"

#include <string>

namespace pallowmere::WebAddress {

namespace {

bool isSchemeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The characters an address may hold unescaped.
bool isAddressChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

} // namespace

bool parses(std::string_view text)
{
    if (text.empty()) {
        return false;
    }
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (!isAddressChar(c)) {
            return false;
        }
        // "%4" at the end fails because index + 2 reaches the size; "%41" passes.
        if (c == '%' &&
            (index + 2 >= text.size() || !isHexDigit(text[index + 1]) || !isHexDigit(text[index + 2]))) {
            return false;
        }
    }
    return true;
}

bool isLinkable(std::string_view text)
{
    // The scheme is everything before the first "://", so a dot or digit before it rejects the
    // address.
    const auto colon = text.find("://");
    if (colon == std::string_view::npos) {
        return false;
    }
    std::string scheme;
    for (const char c : text.substr(0, colon)) {
        if (!isSchemeChar(c)) {
            return false;
        }
        scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (scheme != "http" && scheme != "https") {
        return false;
    }
    if (!parses(text)) {
        return false;
    }
    std::string_view authority = text.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // The last '@' ends the user part, so an '@' inside it cannot pass for the host.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    // A bracketed host holds colons of its own, so it is not cut at the first one.
    if (!authority.empty() && authority.front() != '[') {
        authority = authority.substr(0, authority.find(':'));
    }
    return !authority.empty();
}

} // namespace pallowmere::WebAddress
