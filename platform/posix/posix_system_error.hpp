#pragma once

#include "engine/base/text.hpp"

#include <cstring>

namespace dz::platform {

// The system's words for an errno value (English: the program keeps the "C"
// locale for messages).
inline Text systemReason(int error) {
    return widenLatin1(std::strerror(error));
}

} // namespace dz::platform
