#include "base/ShownText.h"

#include "base/UnicodeText.h"

namespace pallowmere::ShownText {

namespace {

// "U+202E": the notation by which a reader can look the character up. Direction controls lie in the
// Basic Multilingual Plane, so four digits name them.
std::string nameOf(char32_t scalar)
{
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string name = "U+";
    for (int shift = 12; shift >= 0; shift -= 4) {
        name += digits[(scalar >> static_cast<unsigned>(shift)) & 0xFU];
    }
    return name;
}

} // namespace

std::string line(std::string_view outside)
{
    return UnicodeText::plainLine(outside);
}

std::string evidence(std::string_view outside)
{
    std::string named;
    named.reserve(outside.size());
    for (const UnicodeText::CodePoint& point : UnicodeText::decode(outside)) {
        if (UnicodeText::isExplicitDirectionControl(point.value)) {
            named += nameOf(point.value);
        } else {
            named.append(outside.substr(point.start, point.end - point.start));
        }
    }
    return line(named);
}

} // namespace pallowmere::ShownText
