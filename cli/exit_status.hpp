#pragma once

// The command line's exit statuses besides 0, success.

namespace dz {

inline constexpr int failure = 1;
inline constexpr int usageError = 2;
inline constexpr int strictWarnings = 3; // --strict, and warnings were found

} // namespace dz
