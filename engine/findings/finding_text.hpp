#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dz {

// Eight hexadecimal digits, as the findings show addresses and words.
std::string hex8(std::uint32_t value);

// The name with every control character shown as "?", so a line stays a line.
std::string printable(std::string_view shown);

} // namespace dz
