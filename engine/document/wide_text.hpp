#pragma once

#include "engine/base/text.hpp"

#include <optional>
#include <string_view>

namespace dz {

// The wide encoding of a program saved as UTF-16 or UTF-32 text, with its
// byte order mark or without, or nothing for 8-bit text.
std::optional<TextView> wideEncoding(std::string_view bytes);

} // namespace dz
