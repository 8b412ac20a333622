#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dz {

// How many of an input's first bytes elfIdentProblem looks at: the magic
// number, the class and the byte order.
constexpr std::size_t elfIdentLength = 6;

// Why the first bytes show that the input is no ELF32 little-endian file, or
// nothing when they are those of one. Decides before the rest is read.
std::optional<std::string> elfIdentProblem(std::span<const std::uint8_t> firstBytes);

// Why the bytes are not an ELF32 little-endian file, or nothing when they are.
// The engine trusts its input; the command line checks it first.
std::optional<std::string> elfIdentityProblem(std::span<const std::uint8_t> bytes);

} // namespace dz
