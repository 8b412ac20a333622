#pragma once

#include <string_view>

namespace dz {

// The document's line break, as the interpreter's own editor saves a
// program: as 8-bit bytes and as text.
inline constexpr std::string_view documentLineBreak = "\r\n";
inline constexpr std::u16string_view documentLineBreakText = u"\r\n";

} // namespace dz
