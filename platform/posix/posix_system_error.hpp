#pragma once

#include "engine/base/outcome.hpp"
#include "engine/base/text.hpp"

#include <cstring>

namespace dz::platform {

// The system's words for an errno value (English: the program keeps the "C"
// locale for messages).
inline Text systemReason(int error) {
    return widenLatin1(std::strerror(error));
}

inline Outcome systemFailure(int error) {
    return Outcome::failure(systemReason(error));
}

// Success for 0, else the failure the errno value names.
inline Outcome systemOutcome(int error) {
    return error == 0 ? Outcome::success() : systemFailure(error);
}

} // namespace dz::platform
