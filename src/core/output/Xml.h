// Escaping text for XML documents (GPX, KML): received text must not break the markup.
#pragma once

#include <string>
#include <string_view>

namespace teltrace {

// &, <, >, " and ' become entities; control characters other than tab, line feed and
// carriage return, which XML 1.0 cannot carry, become '?'.
std::string EscapeXml(std::string_view text);

}  // namespace teltrace
