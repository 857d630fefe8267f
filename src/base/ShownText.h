#pragma once

#include <string>
#include <string_view>

namespace pallowmere {

// Text from outside the program (file names, paths, spec fields, what a PDF or a worker reports, and
// messages that quote them) as the window and the receipt draw it. Every such text passes here on its
// way to the screen or the page; what is stored keeps its own characters.
//
// No shown text holds an explicit direction control (an embedding, override or isolate), so no name can
// reorder what is drawn around it or within it. Each text is still laid out as a paragraph of its own,
// so a Hebrew or Arabic name reads right to left.
namespace ShownText {

// One line: control characters, line and paragraph separators and explicit direction controls are spaces.
std::string line(std::string_view outside);

// Evidence, which may quote the very character it is about: an explicit direction control is named
// ("U+202E") rather than drawn or blanked, so the reader sees what the file holds. The rest as line().
std::string evidence(std::string_view outside);

} // namespace ShownText

} // namespace pallowmere
