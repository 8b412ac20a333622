#pragma once

#include "engine/input_bytes.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace dz::platform {

// Inputs from this size on are mapped rather than read.
inline constexpr std::uint64_t mappedFrom = std::uint64_t{1} << 20;

// The regular file open as fd, of the size it reported, mapped read-only and
// guarded against being cut short, with the line told then (see readInput);
// nothing when the system refuses the mapping or the file has grown since,
// and it is to be read instead.
std::optional<InputBytes> mapRegularFile(int fd, std::uint64_t size, std::string_view cutShortLine);

} // namespace dz::platform
