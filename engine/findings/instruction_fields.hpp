#pragma once

#include <cstdint>

namespace dz {

// The fields of a MIPS32 instruction word that the rules look at.
constexpr std::uint32_t opcodeOf(std::uint32_t word) {
    return word >> 26;
}
constexpr std::uint32_t rsOf(std::uint32_t word) {
    return word >> 21 & 31;
}
constexpr std::uint32_t rtOf(std::uint32_t word) {
    return word >> 16 & 31;
}
constexpr std::uint32_t rdOf(std::uint32_t word) {
    return word >> 11 & 31;
}
constexpr std::uint32_t functionOf(std::uint32_t word) {
    return word & 0x3F;
}

} // namespace dz
