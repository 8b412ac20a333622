#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dz {

// Why the bytes are not an ELF32 little-endian file, or nothing when they are.
// The engine trusts its input; the command line checks it first.
std::optional<std::string> elfIdentityProblem(std::span<const std::uint8_t> bytes);

} // namespace dz
