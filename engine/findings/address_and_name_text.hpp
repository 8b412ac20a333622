#pragma once

// How the findings' texts write the addresses, words and names they quote.

#include <cstdint>
#include <string>
#include <string_view>

namespace dz {

// Eight hexadecimal digits, as the findings show addresses and words.
std::string hex8(std::uint32_t value);

// A name as the findings show it: at most elf::nameLimit characters.
std::string_view shownName(std::string_view name);

// The name as shown, with every control character as "?", so a line stays a
// line.
std::string printable(std::string_view name);

} // namespace dz
